#pragma once
// Elementary functions that give the same bits on every platform we build for.
//
// The C libraries of the native and the web build disagree in the last bits of sin, cos, tan,
// atan2, acos and of the double exp and pow, so a simulation that used them would drift apart
// between the two and the run traces would differ. These are written only with operations that
// IEEE 754 defines exactly (+ - * /, sqrt, floor, ldexp, frexp), evaluated in double, so every
// platform computes the same result. Accuracy: within a few units in the last place of a
// double, far better than the float results the simulation keeps.
//
// Use these (not std::) in everything that moves the game: motion, noise, deformers, tweens,
// physics, layout. Rendering-only code may keep the C library's.
#include <cstddef>

#include "platform/core/math.h"

namespace engine::pm {

double sin(double x);
double cos(double x);
double tan(double x);
double asin(double x);
double acos(double x);
double atan(double x);
double atan2(double y, double x);
double exp(double x);
double log(double x);
double pow(double x, double y);

inline float sin(float x) { return static_cast<float>(sin(static_cast<double>(x))); }
inline float cos(float x) { return static_cast<float>(cos(static_cast<double>(x))); }
inline float tan(float x) { return static_cast<float>(tan(static_cast<double>(x))); }
inline float asin(float x) { return static_cast<float>(asin(static_cast<double>(x))); }
inline float acos(float x) { return static_cast<float>(acos(static_cast<double>(x))); }
inline float atan(float x) { return static_cast<float>(atan(static_cast<double>(x))); }
inline float atan2(float y, float x) { return static_cast<float>(atan2(static_cast<double>(y), static_cast<double>(x))); }
inline float exp(float x) { return static_cast<float>(exp(static_cast<double>(x))); }
inline float log(float x) { return static_cast<float>(log(static_cast<double>(x))); }
inline float pow(float x, float y) { return static_cast<float>(pow(static_cast<double>(x), static_cast<double>(y))); }

// Rotation by `angle` radians about the unit vector `axis` (glm::angleAxis with our sin/cos).
Quat angleAxis(float angle, const Vec3& axis);
// quatFromEuler (core/math.h) of each of n Euler angles in degrees, exactly: a run of them
// computes faster than one call each.
void quatsFromEuler(const Vec3* degrees, size_t n, Quat* out);
// Left-handed perspective projection, depth -1..1 (glm::perspectiveLH_NO with our tan).
Mat4 perspectiveLH(float fovY, float aspect, float zNear, float zFar);

} // namespace engine::pm
