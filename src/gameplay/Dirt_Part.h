#pragma once
// A piece of dirt on the track: touched by the body while the bubble cloud can clean, it shrinks
// away in half a second and disappears.
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/reflect/registry.h"
#include "platform/scene/scene_data.h"

class Bubbles;

class Dirt_Part : public engine::Component {
    ENGINE_REFLECT(Dirt_Part)
public:
    // Spawned where the dirt is when its cleaning starts (the pop and crumbs the player sees).
    engine::TemplateRef CleanFx;

    engine::Routine EndDelay();
    bool IsCleaning() const { return _isEnd; }
    // The body has reached this piece at least once, whether or not the cloud could clean it
    // then (level checks tell unreachable dirt from dirt missed for want of bubbles).
    bool WasTouched() const { return _touched; }

    void onStart() override;
    void onTriggerEnter(engine::Collider& other) override;

private:
    engine::Ref<Bubbles> _bubbles;
    bool _isEnd = false;
    bool _touched = false;
};
