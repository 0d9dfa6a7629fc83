#pragma once
// Fades a UI subtree in each time it is enabled: every image, then every label, on the object
// and its active descendants starts from alpha 0 (colour kept) and tweens to 1.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class FadeInFx : public engine::Component {
    ENGINE_REFLECT(FadeInFx)
public:
    float Duration = 0.5f;
    float Delay = 0.0f;

    void onEnable() override;
};
