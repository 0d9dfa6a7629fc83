// Rounding, remapping and approximate comparison of floats.
#include <gtest/gtest.h>

#include <cmath>

#include "util/FloatEx.h"
#include "util/IntEx.h"

using Utils::FloatEx;

// The value is divided by the step, rounded and multiplied back, and a tie goes to the even
// multiple: 12.5 / 5 = 2.5 becomes 2, giving 10, while 17.5 / 5 = 3.5 becomes 4, giving 20.
TEST(FloatEx, RoundToHalvesGoToTheEvenNeighbour) {
    struct Case { float f, to, expected; };
    const Case cases[] = {
        {2.5f, 1, 2},   {3.5f, 1, 4},    {-2.5f, 1, -2}, {-3.5f, 1, -4}, {2.4f, 1, 2}, {2.6f, 1, 3},
        {7.5f, 5, 10},  {12.5f, 5, 10},  {17.5f, 5, 20}, {0.26f, 0.5f, 0.5f}, {0, 5, 0},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(FloatEx::RoundTo(c.f, c.to), c.expected) << c.f << " to " << c.to;
}

// The position in the first range is carried to the second: 25 in 10..20 is 1.5, giving 150 in
// 0..100, or 100 when clamped.
TEST(FloatEx, Remap) {
    struct Case { float v, f1, t1, f2, t2; bool clamp; float expected; };
    const Case cases[] = {
        {15, 10, 20, 0, 100, false, 50},
        {25, 10, 20, 0, 100, false, 150},
        {25, 10, 20, 0, 100, true, 100},
        {5, 10, 20, 0, 100, true, 0},
        {5, 10, 20, 0, 100, false, -50},
        {0.5f, 0, 1, 1, 0, false, 0.5f},
        // from2 is the lower bound even when the target range runs backwards.
        {2, 0, 1, 1, 0, true, 1},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(FloatEx::Remap(c.v, c.f1, c.t1, c.f2, c.t2, c.clamp), c.expected) << c.v;
    EXPECT_FLOAT_EQ(Utils::IntEx::Remap(15, 10, 20, 0, 100), 50);
    // Remap01 clamps without being asked: 1.5 becomes 1.
    EXPECT_FLOAT_EQ(FloatEx::Remap01(25, 10, 20), 1);
    EXPECT_FLOAT_EQ(FloatEx::Remap01(5, 10, 20), 0);
    // Integer arguments still give a fraction; 5 / 10 is not cut to 0.
    EXPECT_FLOAT_EQ(Utils::IntEx::Remap01(15, 10, 20), 0.5f);
}

TEST(FloatEx, Approx) {
    EXPECT_FALSE(FloatEx::Approx(1, 1 + 1e-6f));
    // As a float, 1 + 1e-6f is about 9.54e-7 above 1, just inside this tolerance.
    EXPECT_TRUE(FloatEx::Approx(1, 1 + 1e-6f, 1e-6f));
    EXPECT_TRUE(FloatEx::Approx(3, 3));
    EXPECT_TRUE(FloatEx::Approx(0.0f, -0.0f));
    EXPECT_FALSE(FloatEx::Approx(0, 1e-30f));
    // NaN equals nothing, itself included, whatever the tolerance.
    EXPECT_FALSE(FloatEx::Approx(NAN, NAN, 1));
    EXPECT_TRUE(FloatEx::InRange(1, 1, 2));
    EXPECT_FALSE(FloatEx::InRange(2.01f, 1, 2));
}
