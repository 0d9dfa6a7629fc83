#pragma once
// Math types of the engine layer: glm vectors, quaternions and matrices, plus a colour type
// kept distinct from vec4 so that scene data and reflection can tell them apart.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cstring>

namespace engine {

// The very same bits (so -0 differs from 0, and a NaN equals itself): for caches that must give
// exactly what recomputing would.
template <typename T>
bool sameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    bool operator==(const Color&) const = default;
    Vec4 vec() const { return {r, g, b, a}; }
    static Color lerp(const Color& x, const Color& y, float t) {
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
    }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color grey() { return {0.5f, 0.5f, 0.5f, 1}; }
};

// Euler angles in degrees. Rotation order: Z first, then X, then Y (q = qY * qX * qZ), the
// usual order for a Y-up world where yaw must not disturb the roll.
Quat quatFromEuler(const Vec3& degrees);
Vec3 eulerFromQuat(const Quat& q);

inline constexpr float kDeg2Rad = 0.017453292519943295f;
inline constexpr float kRad2Deg = 57.29577951308232f;

} // namespace engine
