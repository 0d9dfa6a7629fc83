/*
 * Maps tween progress to an eased fraction, with one closed formula per curve. The range check
 * runs first, so the formulas see t strictly between 0 and 1, and the bounce curves share one
 * helper that the In and InOut forms mirror. Name registration is a separate step that gives the
 * reflection registry the enum's names and numbers.
 */
#include "platform/tween/Ease.h"

#include <cmath>

#include "platform/reflect/registry.h"
#include "platform/core/portable_math.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kBack = 1.70158f;          // about 10 % overshoot
// InOutBack joins two half-height curves, which halves the overshoot; the larger constant brings
// it back to about 10 %.
constexpr float kBackInOut = kBack * 1.525f;

// Four parabolas that meet at 1. t = 0.5 falls in the second: 0.5 - 1.5 / 2.75 is about -0.045,
// which gives 0.016 + 0.75 = 0.766.
float outBounce(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

} // namespace

float evaluateEase(Ease ease, float t) {
    if (!(t > 0)) return 0;  // also catches NaN
    // Elastic needs this exact end: the OutElastic formula would give about 1.0005 at t = 1.
    if (t >= 1) return 1;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - pm::pow(-2 * t + 2, 2.0f) / 2;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1 - pm::pow(1 - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - pm::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InSine: return 1 - pm::cos(t * kPi / 2);
    case Ease::OutSine: return pm::sin(t * kPi / 2);
    case Ease::InOutSine: return -(pm::cos(kPi * t) - 1) / 2;
    case Ease::InBack: return (kBack + 1) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
        float u = t - 1;
        return 1 + (kBack + 1) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack:
        return t < 0.5f ? (pm::pow(2 * t, 2.0f) * ((kBackInOut + 1) * 2 * t - kBackInOut)) / 2
                        : (pm::pow(2 * t - 2, 2.0f) * ((kBackInOut + 1) * (t * 2 - 2) + kBackInOut) + 2) / 2;
    case Ease::InBounce: return 1 - outBounce(1 - t);
    case Ease::OutBounce: return outBounce(t);
    case Ease::InOutBounce: return t < 0.5f ? (1 - outBounce(1 - 2 * t)) / 2 : (1 + outBounce(2 * t - 1)) / 2;
    case Ease::InElastic:
        return -pm::pow(2.0f, 10 * t - 10) * pm::sin((t * 10 - 10.75f) * (2 * kPi / 3));
    case Ease::OutElastic:
        return pm::pow(2.0f, -10 * t) * pm::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
    }
    // Reached for a number outside the enum, which then acts as Linear.
    return t;
}

// The numbers repeat the order of the enumerators in Ease.h, so both must change together.
void registerEaseNames() {
    Registry::instance().addEnum<Ease>(
        "Ease", {{"Linear", 0}, {"InQuad", 1}, {"OutQuad", 2}, {"InOutQuad", 3}, {"InCubic", 4}, {"OutCubic", 5},
                 {"InOutCubic", 6}, {"InSine", 7}, {"OutSine", 8}, {"InOutSine", 9}, {"InBack", 10},
                 {"OutBack", 11}, {"InOutBack", 12}, {"InBounce", 13}, {"OutBounce", 14}, {"InOutBounce", 15},
                 {"InElastic", 16}, {"OutElastic", 17}});
}

} // namespace engine
