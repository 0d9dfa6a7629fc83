#pragma once
// Raises the growth `t` of the Foam on the same object from 0 to 1 over `Duration` seconds,
// after `Delay` seconds, so foam pieces on the body swell and then fall off. On a player's body
// the clock runs only once the run has begun.
#include "platform/core/cached_lookup.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class Foam;
class Player;

class FoamGrowth : public engine::Component {
    ENGINE_REFLECT(FoamGrowth)
public:
    float Delay = 0;
    float Duration = 3;

    void onUpdate() override;

private:
    float elapsed_ = 0;
    engine::CachedLookup<Foam> foam_;    // on this object
    engine::CachedLookup<Player> body_;  // on this object or a parent
};
