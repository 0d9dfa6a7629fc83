#pragma once
// An oriented box of `size` around `center`, turned and scaled with the object.
#include "platform/physics/Collider.h"

namespace engine {

class BoxVolume : public Collider {
    ENGINE_REFLECT(BoxVolume)
public:
    Vec3 size{1, 1, 1};
    void buildShape(WorldShape& out) const override;
    bool shapeInputs(ShapeInputs& out) const override;
};

} // namespace engine
