#pragma once
// Press feedback for buttons: while the pointer holds the object down its scale is the rest
// scale times DownScale (1.4 by default: larger; scene data may choose a value below 1).
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/reflect/registry.h"

namespace Utils {

class BumpOnClick : public engine::Component {
    ENGINE_REFLECT(BumpOnClick)
public:
    float DownScale = 1.4f;

    void onStart() override;
    // A button hidden while held (its click closed the screen) comes back at rest scale.
    void onDisable() override;
    void onPointerDown(const engine::PointerEvent&) override;
    void onPointerUp(const engine::PointerEvent&) override;

private:
    void restore();
    engine::Vec3 localScale{1, 1, 1};
    bool measured_ = false;
    bool pressed_ = false;
};

} // namespace Utils
