// Stepping through lists, random picks and the weighted pick.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "platform/core/random.h"
#include "util/IntRange.h"
#include "util/ListEx.h"
#include "util/Range.h"

using Utils::ListEx;

// Checks list stepping, random picks and numeric ranges. Tests that draw first seed
// engine::Random, the generator state they share, so a run is repeatable. Deterministic results
// are compared exactly, while random ones are checked by the set of values seen, by bounds or by
// frequency.
TEST(ListEx, GetNextInLoopAndGetNext) {
    const std::vector<int> l{4, 7, 9};
    EXPECT_EQ(ListEx::GetNextInLoop(l, 4), 7);
    EXPECT_EQ(ListEx::GetNextInLoop(l, 9), 4);
    // A value absent from the list leads to the first element, here and in GetNext.
    EXPECT_EQ(ListEx::GetNextInLoop(l, 5), 4);
    EXPECT_EQ(ListEx::GetNext(l, 7), 9);
    // Without the loop, stepping past the last element yields a default value: 0 here, an empty
    // string below.
    EXPECT_EQ(ListEx::GetNext(l, 9), 0);
    EXPECT_EQ(ListEx::GetNext(l, 5), 4);
    const std::vector<std::string> s{"a", "b"};
    EXPECT_EQ(ListEx::GetNext(s, std::string("b")), "");
}

TEST(ListEx, GetRandomWeightedIndex) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case { std::vector<float> weights; int expected; };
    // Negative and NaN weights can't be picked, an infinite one wins outright, and -1 means
    // nothing was eligible.
    const Case cases[] = {
        {{0, 0, 1}, 2}, {{1, inf, 1}, 1}, {{0, -1}, -1}, {{}, -1}, {{nan, 0, 3}, 2}, {{-5, nan}, -1},
    };
    // These results must not depend on the draw, so they are repeated under fifty seeds.
    for (int seed = 0; seed < 50; ++seed) {
        engine::Random::seed(static_cast<uint32_t>(seed));
        for (const Case& c : cases) EXPECT_EQ(ListEx::GetRandomWeightedIndex(c.weights), c.expected);
    }
    EXPECT_EQ(ListEx::GetRandomWeightedIndex(nullptr), -1);
}

TEST(ListEx, WeightedIndexFollowsTheWeights) {
    engine::Random::seed(7);
    int counts[3] = {0, 0, 0};
    for (int i = 0; i < 4000; ++i) ++counts[ListEx::GetRandomWeightedIndex(std::vector<float>{1, 3, 0})];
    EXPECT_EQ(counts[2], 0);
    // Weight 3 out of a total of 4 gives 0.75; the tolerance is about six standard deviations for
    // 4000 draws.
    EXPECT_NEAR(counts[1] / 4000.0, 0.75, 0.04);
}

TEST(ListEx, RandomPicksStayInsideTheirBounds) {
    engine::Random::seed(3);
    const std::vector<int> l{10, 11, 12, 13};
    std::set<int> seen;
    for (int i = 0; i < 400; ++i) {
        // An int argument is the first position that may be drawn, so 2 leaves 12 and 13.
        int e = ListEx::RandomElement(l, 2);
        EXPECT_TRUE(e == 12 || e == 13);
        EXPECT_NE(ListEx::RandomElement(l, std::vector<int>{10, 11, 13}), 10);
        // A list argument names values to exclude, which leaves just 12.
        EXPECT_EQ(ListEx::RandomElement(l, std::vector<int>{10, 11, 13}), 12);
        seen.insert(ListEx::RandomElement(l, -1));  // wraps to position 3
    }
    EXPECT_EQ(seen, std::set<int>{13});
    std::vector<int> shuffled{1, 2, 3, 4, 5, 6};
    ListEx::Shuffle(shuffled);
    // Multisets ignore order, so this proves no element was lost or duplicated, not that the order
    // changed.
    EXPECT_EQ(std::multiset<int>(shuffled.begin(), shuffled.end()), (std::multiset<int>{1, 2, 3, 4, 5, 6}));
}

TEST(Ranges, IntRangeExcludesMaxWhenDrawingRangeIncludesIt) {
    engine::Random::seed(11);
    Utils::IntRange ir(2, 5);
    Utils::Range fr(2, 5);
    std::set<int> ints;
    for (int i = 0; i < 5000; ++i) {
        int v = ir.Random();
        ints.insert(v);
        float f = fr.Random();
        EXPECT_GE(f, 2.0f);
        EXPECT_LE(f, 5.0f);
    }
    EXPECT_EQ(ints, (std::set<int>{2, 3, 4}));
    // A float draw reaches max only once in 2^24 steps, so check the mapping's top end.
    EXPECT_EQ(engine::RandomGenerator::mapToRange(2, 5, engine::RandomGenerator::kUnitSteps), 5.0f);
    // The upper limit counts as inside for tests and clamping, even though the int draw excludes
    // it.
    EXPECT_TRUE(ir.IsInRange(5));
    EXPECT_TRUE(fr.IsInRange(5));
    EXPECT_EQ(ir.ClampValue(9), 5);
    EXPECT_EQ(fr.ClampValue(-1.0f), 2.0f);
    int v = 1;
    // The pointer overload clamps the variable in place.
    ir.ClampValue(&v);
    EXPECT_EQ(v, 2);
}
