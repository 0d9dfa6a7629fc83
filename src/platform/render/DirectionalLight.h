#pragma once
// The scene's sun: light travels along the object's forward axis.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/reflect/registry.h"

namespace engine {

class DirectionalLight : public Component {
    ENGINE_REFLECT(DirectionalLight)
public:
    Color color{1, 0.96f, 0.9f, 1};
    float intensity = 1;
    // Direction the light travels (world space, unit length).
    Vec3 direction() const;
};

} // namespace engine
