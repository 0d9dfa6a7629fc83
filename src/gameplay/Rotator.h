#pragma once
// Spins the object about its up axis, `Speed` degrees per second.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class Rotator : public engine::Component {
    ENGINE_REFLECT(Rotator)
public:
    float Speed = 1;
    void onUpdate() override;
};
