/*
 * Scales the object by DownScale while it is pressed and puts the measured scale back on release
 * or disable.
 */
#include "protoui/BumpOnClick.h"

#include "platform/core/transform.h"

namespace Utils {

void BumpOnClick::onStart() {
    if (measured_) return;
    localScale = transform().localScale();
    measured_ = true;
}

void BumpOnClick::onPointerDown(const engine::PointerEvent&) {
    // Measures now if onStart has not run yet; once measured, the resting scale is never read
    // again, so repeated presses do not compound.
    onStart();
    pressed_ = true;
    transform().setLocalScale(localScale * DownScale);
}

void BumpOnClick::restore() {
    if (!pressed_) return;
    pressed_ = false;
    transform().setLocalScale(localScale);
}

void BumpOnClick::onPointerUp(const engine::PointerEvent&) { restore(); }

void BumpOnClick::onDisable() { restore(); }

void BumpOnClick::reflect(engine::TypeBuilder<BumpOnClick>& t) {
    t.fullName("Utils.BumpOnClick");
    t.field("DownScale", &BumpOnClick::DownScale);
}

} // namespace Utils
