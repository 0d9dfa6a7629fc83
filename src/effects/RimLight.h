#pragma once
// Feeds the object's forward direction to the shaders as the rim light's direction
// ("_RimDir"), every frame, so turning the object turns the rim light.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class RimLight : public engine::Component {
    ENGINE_REFLECT(RimLight)
public:
    void onUpdate() override;
};
