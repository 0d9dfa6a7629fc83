/*
 * Turns a pivot from its rest rotation by an angle worked out from the total time moved, not added
 * up frame by frame. onCreate stores the rest rotation and poses the blade once; after that
 * onUpdate advances the time and calls apply() while the blade is moving.
 */
#include "gameplay/BladeSwing.h"

#include <cmath>

#include "platform/core/world.h"
#include "platform/core/portable_math.h"

using engine::Vec3;

void BladeSwing::onCreate() {
    engine::SceneObject* pivot = Pivot ? Pivot.get() : &object();
    _rest = pivot->transform().localRotation();
    _moving = !StartOnCutt;
    apply();
}

// Requests during a movement are ignored, so a second one does not throw the blade back to its
// start.
void BladeSwing::Cutt() {
    if (_moving) return;
    _moving = true;
    _time = 0;
}

void BladeSwing::onUpdate() {
    if (!_moving) return;
    _time += world().time().frameTime;
    apply();
}

void BladeSwing::apply() {
    if (Mode == "Spin") {
        // At 360 degrees per second, 1.25 seconds give 450, kept as 90.
        _angle = std::fmod(SpinSpeed * _time, 360.0f);
    } else {
        const float period = Period > 1e-3f ? Period : 1e-3f;
        // With Amplitude 75 and Period 1.6 the angle is 75 at the start, 0 after 0.4 seconds and
        // -75 after 0.8.
        _angle = Amplitude * engine::pm::cos(_time / period * 6.2831853f);
    }
    engine::SceneObject* pivot = Pivot ? Pivot.get() : &object();
    const float len = glm::length(Axis);
    if (!(len > 1e-5f) || !std::isfinite(len)) return;  // no axis to turn about
    pivot->transform().setLocalRotation(_rest * engine::pm::angleAxis(_angle * engine::kDeg2Rad, Axis / len));
}

void BladeSwing::reflect(engine::TypeBuilder<BladeSwing>& t) {
    t.field("Pivot", &BladeSwing::Pivot);
    t.field("Axis", &BladeSwing::Axis);
    t.field("Mode", &BladeSwing::Mode);
    t.field("Amplitude", &BladeSwing::Amplitude);
    t.field("Period", &BladeSwing::Period);
    t.field("SpinSpeed", &BladeSwing::SpinSpeed);
    t.field("StartOnCutt", &BladeSwing::StartOnCutt);
    t.method("Cutt", &BladeSwing::Cutt);
    t.property("IsMoving", &BladeSwing::IsMoving);
    t.property("Angle", &BladeSwing::Angle);
}
