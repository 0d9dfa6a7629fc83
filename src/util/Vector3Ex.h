/*
 * Masks and blends vectors, returning new ones. Both blends clamp t first, so they do not run past
 * either end.
 */
#pragma once
// Component-wise helpers on 3D vectors.
#include "platform/core/math.h"

namespace Utils {

class Vector3Ex {
public:
    static engine::Vec3 Mask(const engine::Vec3& v, const engine::Vec3& mask) { return v * mask; }
    // Keeps what Mask removes: (2, 3, 4) with mask (1, 0, 1) gives (0, 3, 0).
    static engine::Vec3 InvMask(const engine::Vec3& v, const engine::Vec3& mask) {
        return {v.x * (1 - mask.x), v.y * (1 - mask.y), v.z * (1 - mask.z)};
    }
    static engine::Vec3 Lerp(const engine::Vec3& v, const engine::Vec3& to, float t) {
        t = clamp01(t);
        return v + (to - v) * t;
    }
    // Eased with s = 3t^2 - 2t^3 (t clamped to [0, 1]).
    static engine::Vec3 SmoothStep(const engine::Vec3& v, const engine::Vec3& to, float t) {
        t = clamp01(t);
        // For t = 0.25, s = 0.1875 - 0.03125 = 0.15625, so the blend starts slower than Lerp.
        float s = 3 * t * t - 2 * t * t * t;
        return to * s + v * (1 - s);
    }

private:
    static float clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
};

} // namespace Utils
