#include "platform/core/math.h"

#include <cmath>

#include "platform/core/portable_math.h"

namespace engine {

Quat quatFromEuler(const Vec3& d) {
    Quat q;
    pm::quatsFromEuler(&d, 1, &q);
    return q;
}

static float wrapDegrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

Vec3 eulerFromQuat(const Quat& qin) {
    // Inverse of qY * qX * qZ: read the rotation matrix R = Ry * Rx * Rz.
    Quat q = glm::normalize(qin);
    glm::mat3 m = glm::mat3_cast(q);
    // m[col][row]
    float sx = -m[2][1];
    sx = std::fmax(-1.0f, std::fmin(1.0f, sx));
    float x = pm::asin(sx);
    float y, z;
    if (std::fabs(sx) < 0.9999f) {
        y = pm::atan2(m[2][0], m[2][2]);
        z = pm::atan2(m[0][1], m[1][1]);
    } else {
        // Gimbal lock: put everything into Y.
        y = pm::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {wrapDegrees(x * kRad2Deg), wrapDegrees(y * kRad2Deg), wrapDegrees(z * kRad2Deg)};
}

} // namespace engine
