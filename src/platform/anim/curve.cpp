#include "platform/anim/curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Keyframe::reflect(TypeBuilder<Keyframe>& t) {
    t.field("time", &Keyframe::time);
    t.field("value", &Keyframe::value);
    t.field("inTangent", &Keyframe::inTangent);
    t.field("outTangent", &Keyframe::outTangent);
}

void AnimationCurve::reflect(TypeBuilder<AnimationCurve>& t) {
    t.field("keys", &AnimationCurve::keys);
    t.method("Evaluate", &AnimationCurve::Evaluate);
}

void AnimationCurve::sortKeys() {
    std::stable_sort(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

void AnimationCurve::AddKey(float time, float value) {
    keys.push_back({time, value, 0, 0});
    sortKeys();
}

float AnimationCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (!std::is_sorted(keys.begin(), keys.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; }))
        return AnimationCurve(keys).Evaluate(t);  // filled out of order: evaluate a sorted copy
    if (std::isnan(t)) return keys.front().value;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // First key later than t; t lies strictly inside the range, so 1 <= i < size.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Keyframe& k) { return x < k.time; });
    const Keyframe& k1 = *it;
    const Keyframe& k0 = *(it - 1);
    float dt = k1.time - k0.time;
    if (!(dt > 0)) return k1.value;
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    float s = (t - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return AnimationCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float value) {
    return AnimationCurve({{t0, value, 0, 0}, {t1, value, 0, 0}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return AnimationCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

} // namespace engine
