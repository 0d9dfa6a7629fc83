#pragma once
// A sphere around `center`; the radius scales with the largest axis of the object's scale.
#include "platform/physics/Collider.h"

namespace engine {

class SphereVolume : public Collider {
    ENGINE_REFLECT(SphereVolume)
public:
    float radius = 0.5f;
    void buildShape(WorldShape& out) const override;
    bool shapeInputs(ShapeInputs& out) const override;
};

} // namespace engine
