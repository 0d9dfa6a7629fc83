#include "platform/core/portable_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace engine::pm {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPiOver2 = 1.57079632679489661923;
constexpr double kPiOver4 = 0.78539816339744830962;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// pi/2 in three parts of 33 bits each, so k * part is exact for the k we meet (Cody and Waite).
constexpr double kPio2Part1 = 1.57079632673412561417e+00;
constexpr double kPio2Part2 = 6.07710050630396597660e-11;
constexpr double kPio2Part3 = 2.02226624871116645580e-21;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;

// ln 2 in two parts, the first with few enough bits that k * part is exact.
constexpr double kLn2Hi = 6.93147180369123816490e-01;
constexpr double kLn2Lo = 1.90821492927058770002e-10;
constexpr double kInvLn2 = 1.44269504088896338700e+00;

// Reduces x to r in [-pi/4, pi/4] with x = r + quadrant * pi/2.
double reduce(double x, long& quadrant) {
    double k = std::floor(x * kTwoOverPi + 0.5);
    // k is a whole number: below 2^53 its two low bits are the quadrant (two's complement gives
    // fmod's answer plus 4 for a negative k), which saves the library's fmod, the slowest step
    // here. Larger k only come from huge x.
    if (std::fabs(k) < 9007199254740992.0) {
        quadrant = static_cast<long>(static_cast<long long>(k) & 3);
    } else {
        quadrant = static_cast<long>(std::fmod(k, 4.0));
        if (quadrant < 0) quadrant += 4;
    }
    return ((x - k * kPio2Part1) - k * kPio2Part2) - k * kPio2Part3;
}

// c[0] + x (c[1] + x (c[2] + ...)) by Horner's rule.
template <size_t N>
double polynomial(double x, const double (&c)[N]) {
    double p = c[N - 1];
    for (size_t i = N - 1; i-- > 0;) p = p * x + c[i];
    return p;
}

// Taylor series on |r| <= pi/4; the first term left out is below 1e-19.
double sinKernel(double r) {
    static constexpr double kSin[] = {-1.0 / 6.0, 1.0 / 120.0, -1.0 / 5040.0, 1.0 / 362880.0, -1.0 / 39916800.0,
                                      1.0 / 6227020800.0, -1.0 / 1307674368000.0, 1.0 / 355687428096000.0};
    const double r2 = r * r;
    return r + r * r2 * polynomial(r2, kSin);
}

double cosKernel(double r) {
    static constexpr double kCos[] = {-0.5, 1.0 / 24.0, -1.0 / 720.0, 1.0 / 40320.0, -1.0 / 3628800.0,
                                      1.0 / 479001600.0, -1.0 / 87178291200.0, 1.0 / 20922789888000.0,
                                      -1.0 / 6402373705728000.0};
    const double r2 = r * r;
    return 1.0 + r2 * polynomial(r2, kCos);
}

// atan on [0, 1]: two half-angle steps bring the argument below tan(pi/16) ~ 0.2, where the
// series converges to 1e-22 within 14 terms.
double atanUnit(double t) {
    double u = t / (1.0 + std::sqrt(1.0 + t * t));
    u = u / (1.0 + std::sqrt(1.0 + u * u));
    const double u2 = u * u;
    double p = 0;
    for (int n = 27; n >= 3; n -= 2) p = p * u2 + ((n / 2) % 2 == 0 ? 1.0 : -1.0) / n;
    return 4.0 * (u + u * u2 * p);
}

// sin(x + shift quarter turns): the quadrant picks the kernel and the sign (cos is sin a quarter
// turn on).
double sinQuarters(double x, long shift) {
    if (!std::isfinite(x)) return kNaN;
    long q = 0;
    double r = reduce(x, q);
    switch ((q + shift) & 3) {
        case 0: return sinKernel(r);
        case 1: return cosKernel(r);
        case 2: return -sinKernel(r);
        default: return -cosKernel(r);
    }
}

} // namespace

double sin(double x) { return sinQuarters(x, 0); }
double cos(double x) { return sinQuarters(x, 1); }

double tan(double x) {
    if (!std::isfinite(x)) return kNaN;
    long q = 0;
    double r = reduce(x, q);
    double s = sinKernel(r), c = cosKernel(r);
    return (q % 2 == 0) ? s / c : -c / s;
}

double atan(double x) {
    if (std::isnan(x)) return x;
    double a = std::fabs(x);
    double r = a <= 1.0 ? atanUnit(a) : kPiOver2 - atanUnit(1.0 / a);
    return x < 0 ? -r : r;
}

double atan2(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    const double sign = std::signbit(y) ? -1.0 : 1.0;
    if (y == 0) return std::signbit(x) ? sign * kPi : sign * 0.0;
    if (x == 0) return sign * kPiOver2;
    if (std::isinf(x)) {
        if (std::isinf(y)) return sign * (x > 0 ? kPiOver4 : 3 * kPiOver4);
        return x > 0 ? sign * 0.0 : sign * kPi;
    }
    if (std::isinf(y)) return sign * kPiOver2;
    const double ax = std::fabs(x), ay = std::fabs(y);
    // The smaller over the larger keeps the quotient finite and in atan's unit range.
    double a = ay <= ax ? atanUnit(ay / ax) : kPiOver2 - atanUnit(ax / ay);
    if (x < 0) a = kPi - a;
    return sign * a;
}

double asin(double x) {
    if (!(std::fabs(x) <= 1.0)) return kNaN;
    return atan2(x, std::sqrt((1.0 - x) * (1.0 + x)));
}

double acos(double x) {
    if (!(std::fabs(x) <= 1.0)) return kNaN;
    return atan2(std::sqrt((1.0 - x) * (1.0 + x)), x);
}

double exp(double x) {
    if (std::isnan(x)) return x;
    if (x > 709.782712893384) return kInf;
    if (x < -745.1332191019412) return 0.0;
    const double k = std::floor(x * kInvLn2 + 0.5);
    const double r = (x - k * kLn2Hi) - k * kLn2Lo;  // |r| <= ln2 / 2
    // Taylor series to r^13; the first term left out is below 1e-17.
    static constexpr double kFactorial[] = {1, 1, 2, 6, 24, 120, 720, 5040, 40320, 362880, 3628800,
                                            39916800, 479001600, 6227020800};
    double p = 1.0 / kFactorial[13];
    for (int n = 12; n >= 0; --n) p = p * r + 1.0 / kFactorial[n];
    return std::ldexp(p, static_cast<int>(k));
}

double log(double x) {
    if (std::isnan(x) || x < 0) return kNaN;
    if (x == 0) return -kInf;
    if (std::isinf(x)) return x;
    int e = 0;
    double m = std::frexp(x, &e);  // m in [0.5, 1)
    if (m < 0.70710678118654752440) {
        m *= 2;
        --e;
    }
    // log m = 2 atanh s with |s| <= 0.172; the series to s^21 leaves out less than 1e-19.
    const double s = (m - 1.0) / (m + 1.0), s2 = s * s;
    double p = 0;
    for (int n = 21; n >= 3; n -= 2) p = p * s2 + 1.0 / n;
    const double logm = 2.0 * (s + s * s2 * p);
    return e * kLn2Hi + (e * kLn2Lo + logm);
}

double pow(double x, double y) {
    if (y == 0 || x == 1) return 1.0;
    if (std::isnan(x) || std::isnan(y)) return kNaN;
    const bool integral = std::isfinite(y) && std::floor(y) == y;
    const bool odd = integral && std::fabs(std::fmod(y, 2.0)) == 1.0;
    if (x == 0 || std::isinf(x)) {
        const bool big = std::isinf(x);
        const double magnitude = (y > 0) == big ? kInf : 0.0;
        return (std::signbit(x) && odd) ? -magnitude : magnitude;
    }
    if (std::isinf(y)) {
        const double ax = std::fabs(x);
        if (ax == 1) return 1.0;
        return (ax > 1) == (y > 0) ? kInf : 0.0;
    }
    if (x < 0 && !integral) return kNaN;
    if (integral && std::fabs(y) <= 64) {
        // Small whole powers by repeated squaring: exact where the products are, and the same
        // rounding everywhere.
        double base = std::fabs(x), result = 1.0;
        for (long n = static_cast<long>(std::fabs(y)); n > 0; n >>= 1) {
            if (n & 1) result *= base;
            base *= base;
        }
        if (y < 0) result = 1.0 / result;
        return (x < 0 && odd) ? -result : result;
    }
    const double r = exp(y * log(std::fabs(x)));
    return (x < 0 && odd) ? -r : r;
}

namespace {

// cos and sin of angle / 2 as floats. One reduction for both: the same values as cos(half) and
// sin(half) (the same kernels on the same reduced angle), at about half the cost. Inline and
// without jumps on the data, so a run of them overlaps.
inline void halfAngleCosSin(float angle, float& cosHalf, float& sinHalf) {
    const float half = angle * 0.5f;
    const double x = half;
    if (!std::isfinite(x)) {
        cosHalf = sinHalf = static_cast<float>(kNaN);
        return;
    }
    long q = 0;
    const double r = reduce(x, q);
    const double s = sinKernel(r), c = cosKernel(r);
    // The quadrant picks the kernel and the sign as in sinQuarters, but with bit masks instead
    // of a jump: a grass blade's turn about y is anywhere in the circle, so its quadrant is a
    // coin toss that a branch would miss half the time. Flipping the sign bit is exactly
    // negation.
    uint64_t sBits, cBits;
    std::memcpy(&sBits, &s, sizeof s);
    std::memcpy(&cBits, &c, sizeof c);
    const uint64_t odd = 0 - static_cast<uint64_t>(q & 1);
    const auto signOf = [](long quarters) { return static_cast<uint64_t>((quarters >> 1) & 1) << 63; };
    const uint64_t sinBits = ((cBits & odd) | (sBits & ~odd)) ^ signOf(q);
    const uint64_t cosBits = ((sBits & odd) | (cBits & ~odd)) ^ signOf(q + 1);
    double sd, cd;
    std::memcpy(&sd, &sinBits, sizeof sd);
    std::memcpy(&cd, &cosBits, sizeof cd);
    cosHalf = static_cast<float>(cd);
    sinHalf = static_cast<float>(sd);
}

} // namespace

Quat angleAxis(float angle, const Vec3& axis) {
    float c, s;
    halfAngleCosSin(angle, c, s);
    return Quat(c, axis * s);
}

void quatsFromEuler(const Vec3* degrees, size_t n, Quat* out) {
    for (size_t i = 0; i < n; ++i) {
        const Vec3& d = degrees[i];
        float cx, sx, cy, sy, cz, sz;
        halfAngleCosSin(d.x * kDeg2Rad, cx, sx);
        halfAngleCosSin(d.y * kDeg2Rad, cy, sy);
        halfAngleCosSin(d.z * kDeg2Rad, cz, sz);
        const Quat qx(cx, Vec3(1, 0, 0) * sx), qy(cy, Vec3(0, 1, 0) * sy), qz(cz, Vec3(0, 0, 1) * sz);
        out[i] = qy * qx * qz;
    }
}

Mat4 perspectiveLH(float fovY, float aspect, float zNear, float zFar) {
    const float t = tan(fovY / 2.0f);
    Mat4 m(0.0f);
    m[0][0] = 1.0f / (aspect * t);
    m[1][1] = 1.0f / t;
    m[2][2] = (zFar + zNear) / (zFar - zNear);
    m[2][3] = 1.0f;
    m[3][2] = -(2.0f * zFar * zNear) / (zFar - zNear);
    return m;
}

} // namespace engine::pm
