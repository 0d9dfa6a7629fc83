#pragma once
// An object a gate hands to the body: attached to it, it slides sideways and a little backwards
// for five seconds.
#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/reflect/registry.h"

class Player_Modifier : public engine::Component {
    ENGINE_REFLECT(Player_Modifier)
public:
    float Speed = 0.005f;
    float X_Direction = 1;

    void StartMove();
    engine::Routine Delayer();
};
