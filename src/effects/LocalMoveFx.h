#pragma once
// Nudges the object along its world forward direction by 50 units each time it is enabled.
// Duration, Delay and Offset are kept for scene data but do not change the move.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class LocalMoveFx : public engine::Component {
    ENGINE_REFLECT(LocalMoveFx)
public:
    float Duration = 0.5f;
    float Delay = 0.0f;
    engine::Vec3 Offset{0, 0, 0};

    void onEnable() override;
};
