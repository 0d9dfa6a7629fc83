#pragma once
// A capsule: a cylinder with half-sphere ends. `height` is the full length including the ends
// (never less than 2 × radius); `direction` picks the local axis it runs along: 0 x, 1 y, 2 z.
#include "platform/physics/Collider.h"

namespace engine {

class CapsuleVolume : public Collider {
    ENGINE_REFLECT(CapsuleVolume)
public:
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
    void buildShape(WorldShape& out) const override;
    bool shapeInputs(ShapeInputs& out) const override;
};

} // namespace engine
