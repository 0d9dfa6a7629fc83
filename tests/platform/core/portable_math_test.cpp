// Our own elementary functions: close to the C library's over the ranges the game uses, and
// the edge values (zeros, signs, infinities, quadrant boundaries) right.
#include "platform/core/portable_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace pm = engine::pm;
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(PortableMath, AgreesWithTheCLibraryToNearlyDoublePrecision) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> angle(-50, 50), unit(-1, 1), positive(1e-6, 1e6), small(-30, 30);
    // One slot per function; the index passed to track is also the index into names and limits, so
    // all three must keep the same order.
    double worst[9] = {};
    // Keeps the largest error seen for slot i. Relative error suits results that span many
    // magnitudes, such as exp and pow; the 1e-300 floor avoids dividing by a zero reference.
    auto track = [&](int i, double ours, double theirs, bool relative) {
        double err = std::fabs(ours - theirs);
        if (relative) err /= std::max(std::fabs(theirs), 1e-300);
        worst[i] = std::max(worst[i], err);
    };
    for (int i = 0; i < 200000; ++i) {
        const double a = angle(rng), u = unit(rng), p = positive(rng), s = small(rng);
        track(0, pm::sin(a), std::sin(a), false);
        track(1, pm::cos(a), std::cos(a), false);
        track(2, pm::tan(a), std::tan(a), true);
        track(3, pm::asin(u), std::asin(u), false);
        track(4, pm::acos(u), std::acos(u), false);
        track(5, pm::atan2(s, a), std::atan2(s, a), false);
        // The argument spans -600 to 600, inside the double range, since exp overflows only past
        // about 709.
        track(6, pm::exp(s * 20), std::exp(s * 20), true);
        track(7, pm::log(p), std::log(p), false);
        track(8, pm::pow(p, u * 3), std::pow(p, u * 3), true);
    }
    const char* names[] = {"sin", "cos", "tan", "asin", "acos", "atan2", "exp", "log", "pow"};
    // pow goes through exp(y log x), whose error grows with the size of y log x.
    const double limits[] = {1e-15, 1e-15, 1e-14, 1e-15, 1e-15, 1e-15, 1e-15, 1e-14, 1e-12};
    for (int i = 0; i < 9; ++i) EXPECT_LT(worst[i], limits[i]) << names[i];
}

TEST(PortableMath, EdgeValues) {
    struct Case {
        const char* what;
        double got, want;
    };
    const double pi = 3.14159265358979323846;
    // The sign of a zero counts as input: atan2 of +0 and -1 is pi but of -0 and -1 is -pi, and an
    // odd power of -0 stays -0.
    const Case cases[] = {
        {"sin 0", pm::sin(0.0), 0},
        {"cos 0", pm::cos(0.0), 1},
        {"sin pi/2", pm::sin(pi / 2), 1},
        {"cos pi", pm::cos(pi), -1},
        {"atan2 +0 -1", pm::atan2(0.0, -1.0), pi},
        {"atan2 -0 -1", pm::atan2(-0.0, -1.0), -pi},
        {"atan2 1 0", pm::atan2(1.0, 0.0), pi / 2},
        {"atan2 -1 0", pm::atan2(-1.0, 0.0), -pi / 2},
        {"atan2 inf inf", pm::atan2(kInf, kInf), pi / 4},
        {"atan2 1 -inf", pm::atan2(1.0, -kInf), pi},
        {"atan big", pm::atan(1e300), pi / 2},
        {"asin 1", pm::asin(1.0), pi / 2},
        {"acos 1", pm::acos(1.0), 0},
        {"acos -1", pm::acos(-1.0), pi},
        {"exp 0", pm::exp(0.0), 1},
        {"exp -inf", pm::exp(-kInf), 0},
        {"exp 1000", pm::exp(1000.0), kInf},
        {"log 1", pm::log(1.0), 0},
        {"log 0", pm::log(0.0), -kInf},
        {"pow x 0", pm::pow(-3.0, 0.0), 1},
        {"pow 2 10", pm::pow(2.0, 10.0), 1024},
        {"pow -2 3", pm::pow(-2.0, 3.0), -8},
        {"pow 2 -2", pm::pow(2.0, -2.0), 0.25},
        {"pow 0 -1", pm::pow(0.0, -1.0), kInf},
        {"pow -0 3", pm::pow(-0.0, 3.0), -0.0},
        {"pow 0.5 inf", pm::pow(0.5, kInf), 0},
        {"pow 1.5 70", pm::pow(1.5, 70.0), std::pow(1.5, 70.0)},
    };
    for (const Case& c : cases) {
        // Infinities need an exact match because their difference is NaN. For the rest the
        // tolerance grows with the result: 1e-15 up to 1, but 1.024e-12 for 1024.
        if (std::isinf(c.want)) EXPECT_EQ(c.got, c.want) << c.what;
        else EXPECT_NEAR(c.got, c.want, 1e-15 * std::max(1.0, std::fabs(c.want))) << c.what;
        // A near comparison cannot tell -0 from 0, so the sign is checked apart.
        EXPECT_EQ(std::signbit(c.got), std::signbit(c.want)) << c.what;
    }
    // NaN equals nothing, itself included, so inputs outside a function's domain cannot go in the
    // table.
    EXPECT_TRUE(std::isnan(pm::sin(kInf)));
    EXPECT_TRUE(std::isnan(pm::acos(1.5)));
    EXPECT_TRUE(std::isnan(pm::log(-1.0)));
    EXPECT_TRUE(std::isnan(pm::pow(-2.0, 0.5)));
}

TEST(PortableMath, RotationHelpersMatchGlm) {
    // The axis must have length 1, since the vector part is the axis scaled by a sine and a
    // rotation needs a unit quaternion.
    const engine::Vec3 axis = glm::normalize(engine::Vec3(1, 2, 3));
    const engine::Quat ours = pm::angleAxis(1.2f, axis), theirs = glm::angleAxis(1.2f, axis);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(ours[i], theirs[i], 1e-6f);
    const engine::Mat4 p = pm::perspectiveLH(1.0f, 0.5f, 0.1f, 100.0f), q = glm::perspectiveLH_NO(1.0f, 0.5f, 0.1f, 100.0f);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_NEAR(p[c][r], q[c][r], 1e-5f) << c << "," << r;
}

// angleAxis reduces the angle once for both halves of the rotation: its parts must be exactly
// our cos and sin of the half angle, over every quadrant, large angles and non-finite ones.
TEST(PortableMath, AngleAxisIsExactlyCosAndSinOfTheHalfAngle) {
    const engine::Vec3 axis = glm::normalize(engine::Vec3(1, -2, 3));
    std::mt19937 gen(5);
    std::uniform_real_distribution<float> wide(-1e5f, 1e5f), turn(-7.0f, 7.0f);
    std::vector<float> angles = {0.0f, -0.0f, 3.14159265f, -3.14159265f, 1.5707964f, 6.2831855f, 1e30f,
                                 std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    // Even rounds draw just over one turn either way and odd ones up to 100,000 radians, which
    // covers both the quadrant changes and the reduction of large angles.
    for (int i = 0; i < 20000; ++i) angles.push_back(i % 2 ? wide(gen) : turn(gen));
    // Comparing bits lets a NaN match a NaN and tells -0 from 0, which == on floats would not.
    auto bits = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    for (float a : angles) {
        const engine::Quat q = pm::angleAxis(a, axis);
        // For a = pi the cosine is near 0 and the sine near 1, so q has w near 0 and the axis
        // itself as its vector part.
        const float c = pm::cos(a * 0.5f), s = pm::sin(a * 0.5f);
        const engine::Vec3 v = axis * s;
        ASSERT_EQ(bits(q.w), bits(c)) << a;
        ASSERT_EQ(bits(q.x), bits(v.x)) << a;
        ASSERT_EQ(bits(q.y), bits(v.y)) << a;
        ASSERT_EQ(bits(q.z), bits(v.z)) << a;
    }
}

} // namespace
