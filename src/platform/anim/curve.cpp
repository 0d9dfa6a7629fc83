/*
 * Builds keyframe curves and samples them. Evaluate settles the empty, NaN and out-of-range cases
 * first, then finds the two keys around t and blends their values and tangents with a cubic
 * Hermite polynomial. Linear, Constant and EaseInOut differ only in the values and tangents they
 * give their two keys.
 */
#include "platform/anim/curve.h"

#include <algorithm>
#include <cmath>

namespace engine {

void CurveKey::reflect(TypeBuilder<CurveKey>& t) {
    t.field("time", &CurveKey::time);
    t.field("value", &CurveKey::value);
    t.field("inTangent", &CurveKey::inTangent);
    t.field("outTangent", &CurveKey::outTangent);
}

void ValueCurve::reflect(TypeBuilder<ValueCurve>& t) {
    t.field("keys", &ValueCurve::keys);
    t.method("Evaluate", &ValueCurve::Evaluate);
}

void ValueCurve::sortKeys() {
    // Stable, so keys sharing a time keep their order; at that time inside the curve, the last of
    // them supplies the value.
    std::stable_sort(keys.begin(), keys.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
}

void ValueCurve::AddKey(float time, float value) {
    keys.push_back({time, value, 0, 0});
    sortKeys();
}

float ValueCurve::Evaluate(float t) const {
    if (keys.empty()) return 0;
    if (!std::is_sorted(keys.begin(), keys.end(), [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; }))
        return ValueCurve(keys).Evaluate(t);  // filled out of order: evaluate a sorted copy
    // NaN compares false with everything, so it would pass both range checks and make upper_bound
    // return end().
    if (std::isnan(t)) return keys.front().value;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // First key later than t; t lies strictly inside the range, so 1 <= i < size.
    auto it = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const CurveKey& k) { return x < k.time; });
    const CurveKey& k1 = *it;
    const CurveKey& k0 = *(it - 1);
    float dt = k1.time - k0.time;
    if (!(dt > 0)) return k1.value;
    // An infinite tangent on either side makes the segment a step that holds k0's value until k1.
    if (!std::isfinite(k0.outTangent) || !std::isfinite(k1.inTangent)) return k0.value;
    float s = (t - k0.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    float h00 = 2 * s3 - 3 * s2 + 1;
    float h10 = s3 - 2 * s2 + s;
    float h01 = -2 * s3 + 3 * s2;
    float h11 = s3 - s2;
    // Tangents are slopes per unit of time while s runs from 0 to 1, hence the factor dt.
    // EaseInOut(0, 0, 1, 10) at t = 0.25 has h01 = 0.15625 and gives 1.5625.
    return h00 * k0.value + h10 * dt * k0.outTangent + h01 * k1.value + h11 * dt * k1.inTangent;
}

ValueCurve ValueCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero, so the slope is then 0.
    float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0.0f;
    return ValueCurve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

ValueCurve ValueCurve::Constant(float t0, float t1, float value) {
    return ValueCurve({{t0, value, 0, 0}, {t1, value, 0, 0}});
}

ValueCurve ValueCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    return ValueCurve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

} // namespace engine
