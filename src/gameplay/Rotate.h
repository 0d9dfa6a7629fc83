#pragma once
// Spins the object about its local axes, `Speed` degrees per second per axis.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class Rotate : public engine::Component {
    ENGINE_REFLECT(Rotate)
public:
    engine::Vec3 Speed{0, 0, 0};
    void onUpdate() override;
};
