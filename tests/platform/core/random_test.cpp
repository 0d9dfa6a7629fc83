#include "platform/core/random.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

using engine::Random;
using engine::RandomGenerator;

namespace {

// Draws a mix of every kind of value, so a difference anywhere in the chain shows.
std::vector<float> drawMix(RandomGenerator& g, int rounds) {
    std::vector<float> out;
    for (int i = 0; i < rounds; ++i) {
        out.push_back(static_cast<float>(g.nextU32() >> 8));
        out.push_back(static_cast<float>(g.range(-50, 50)));
        out.push_back(g.range(-2.5f, 7.0f));
        out.push_back(g.value());
        const glm::vec3 s = g.pointInSphere();
        out.insert(out.end(), {s.x, s.y, s.z});
        const glm::vec2 c = g.pointInCircle();
        out.insert(out.end(), {c.x, c.y});
    }
    return out;
}

// The raw generator must be the published xoshiro128** so that a port to another
// platform or language can be checked against the same numbers. The expected outputs
// and states come from the algorithm's reference C implementation.
TEST(RandomGenerator, MatchesTheReferenceXoshiro128StarStar) {
    RandomGenerator g;
    g.setState({0x964D4A0C, 0xD40AB895, 0xAD7FDECB, 0x3006F0F0});
    const std::array<std::uint32_t, 4> outputs{0xF1391922, 0x6FE53806, 0xA5BE2840, 0xF510EE70};
    const std::array<RandomGenerator::State, 4> states{{{0x72410269, 0xEF382C52, 0x2E43BEC7, 0x62432F20},
                                                        {0xFF3A011B, 0xB33A90FC, 0x2C5A18AE, 0xD81B946B},
                                                        {0x941B058C, 0x605A8949, 0xA641E1B5, 0x0824BB59},
                                                        {0xFC65379C, 0x52006D70, 0x87487639, 0xF1908343}}};
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        EXPECT_EQ(g.nextU32(), outputs[i]) << "draw " << i;
        EXPECT_EQ(g.state(), states[i]) << "draw " << i;
    }
}

TEST(RandomGenerator, SameSeedSameSequenceDifferentSeedDifferentSequence) {
    RandomGenerator a(12345);
    RandomGenerator b(12345);
    RandomGenerator c(12346);
    const auto seqA = drawMix(a, 500);
    EXPECT_EQ(seqA, drawMix(b, 500));
    EXPECT_NE(seqA, drawMix(c, 500));

    a.seed(12345);
    EXPECT_EQ(drawMix(a, 500), seqA) << "reseeding restarts the sequence";

    // A saved state resumes exactly where it was taken.
    const RandomGenerator::State saved = a.state();
    const auto next = drawMix(a, 50);
    a.setState(saved);
    EXPECT_EQ(drawMix(a, 50), next);
}

TEST(RandomGenerator, AllZeroStateIsReplaced) {
    RandomGenerator g;
    g.setState({0, 0, 0, 0});
    EXPECT_NE(g.state(), (RandomGenerator::State{0, 0, 0, 0}));
    std::uint32_t ored = 0;
    for (int i = 0; i < 8; ++i) ored |= g.nextU32();
    EXPECT_NE(ored, 0u);
}

TEST(Random, SharedGeneratorIsTheSeededInstance) {
    Random::seed(777);
    RandomGenerator own(777);
    for (int i = 0; i < 200; ++i) {
        ASSERT_EQ(Random::range(0, 1000), own.range(0, 1000));
        ASSERT_EQ(Random::range(-1.0f, 1.0f), own.range(-1.0f, 1.0f));
        ASSERT_EQ(Random::value(), own.value());
        ASSERT_EQ(Random::directionOnSphere(), own.directionOnSphere());
        ASSERT_EQ(Random::pointInSphere(), own.pointInSphere());
        ASSERT_EQ(Random::pointInCircle(), own.pointInCircle());
    }
}

TEST(RandomGenerator, IntRangeExcludesTheUpperBound) {
    struct Case {
        int min, max;
    };
    RandomGenerator g(1);
    for (const Case& c : {Case{0, 6}, Case{-3, 2}, Case{10, 11}, Case{INT_MAX - 3, INT_MAX}, Case{INT_MIN, INT_MIN + 4}}) {
        bool sawMin = false;
        bool sawLast = false;
        for (int i = 0; i < 2000; ++i) {
            const int v = g.range(c.min, c.max);
            ASSERT_GE(v, c.min);
            ASSERT_LT(v, c.max);
            sawMin |= v == c.min;
            sawLast |= v == c.max - 1;
        }
        EXPECT_TRUE(sawMin && sawLast) << c.min << ".." << c.max;
    }
    for (int i = 0; i < 2000; ++i) {
        const int v = g.range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
    }
}

TEST(RandomGenerator, EmptyIntRangeGivesTheMinimum) {
    RandomGenerator g(1);
    EXPECT_EQ(g.range(3, 3), 3);
    EXPECT_EQ(g.range(5, 2), 5);
    EXPECT_EQ(g.range(INT_MAX, INT_MIN), INT_MAX);
}

double chiSquare(const std::vector<int>& counts, double expectedEach) {
    double sum = 0;
    for (int n : counts) sum += (n - expectedEach) * (n - expectedEach) / expectedEach;
    return sum;
}

// Loose bounds (well above the 0.1% critical values) on fixed seeds: these catch a
// skewed mapping, not subtle statistical weaknesses.
TEST(RandomGenerator, DrawsAreRoughlyUniform) {
    RandomGenerator g(42);
    constexpr int kDraws = 100'000;

    std::vector<int> ints(10, 0);
    for (int i = 0; i < kDraws; ++i) ++ints[static_cast<std::size_t>(g.range(0, 10))];
    EXPECT_LT(chiSquare(ints, kDraws / 10.0), 40.0); // 9 degrees of freedom: 27.9 at 0.1%

    std::vector<int> floats(20, 0);
    for (int i = 0; i < kDraws; ++i) {
        const float v = g.range(-1.0f, 3.0f);
        floats[std::min<std::size_t>(19, static_cast<std::size_t>((v + 1.0f) / 4.0f * 20.0f))]++;
    }
    EXPECT_LT(chiSquare(floats, kDraws / 20.0), 60.0); // 19 degrees of freedom: 43.8 at 0.1%

    // A span of 3 * 2^30 is where taking the draw modulo the span goes badly wrong: the
    // first third would come up half of the time.
    std::vector<int> wide(3, 0);
    for (int i = 0; i < kDraws; ++i) {
        const std::int64_t offset = static_cast<std::int64_t>(g.range(INT_MIN, 1 << 30)) - INT_MIN;
        ++wide[static_cast<std::size_t>(offset >> 30)];
    }
    EXPECT_LT(chiSquare(wide, kDraws / 3.0), 20.0); // 2 degrees of freedom: 13.8 at 0.1%
}

TEST(RandomGenerator, FloatMappingReachesBothEndsExactly) {
    EXPECT_EQ(RandomGenerator::unitFromBits(0), 0.0f);
    EXPECT_EQ(RandomGenerator::unitFromBits(RandomGenerator::kUnitSteps), 1.0f);
    EXPECT_LT(RandomGenerator::unitFromBits(RandomGenerator::kUnitSteps - 1), 1.0f);
    EXPECT_GT(RandomGenerator::unitFromBits(1), 0.0f);

    struct Case {
        float min, max;
    };
    // Ranges where min + (max - min) * 1 does not round back to max in float arithmetic.
    for (const Case& c : {Case{0.1f, 0.7f}, Case{-3.3f, 1e-7f}, Case{1e-30f, 1e30f}, Case{-1.0f, 1.0f},
                          Case{5.0f, 5.0f}, Case{2.0f, -2.0f}, Case{16777216.0f, 16777218.0f}}) {
        EXPECT_EQ(RandomGenerator::mapToRange(c.min, c.max, 0), c.min) << c.min << ".." << c.max;
        EXPECT_EQ(RandomGenerator::mapToRange(c.min, c.max, RandomGenerator::kUnitSteps), c.max) << c.min << ".." << c.max;
        const float lo = std::min(c.min, c.max);
        const float hi = std::max(c.min, c.max);
        for (std::uint32_t bits : {1u, 2u, RandomGenerator::kUnitSteps / 2, RandomGenerator::kUnitSteps - 1}) {
            const float v = RandomGenerator::mapToRange(c.min, c.max, bits);
            EXPECT_TRUE(v >= lo && v <= hi) << c.min << ".." << c.max << " bits " << bits << " -> " << v;
        }
    }
}

TEST(RandomGenerator, FloatDrawsStayInsideTheirRange) {
    RandomGenerator g(9);
    for (int i = 0; i < 100'000; ++i) {
        const float v = g.range(0.1f, 0.7f);
        ASSERT_TRUE(v >= 0.1f && v <= 0.7f) << v;
        const float u = g.value();
        ASSERT_TRUE(u >= 0.0f && u <= 1.0f) << u;
    }
}

TEST(RandomGenerator, PointsInShapes) {
    RandomGenerator g(2026);
    constexpr int kDraws = 20'000;
    double sphereRadius = 0, circleRadius = 0;
    glm::dvec3 surfaceMean(0.0);
    for (int i = 0; i < kDraws; ++i) {
        const glm::vec3 in = g.pointInSphere();
        ASSERT_LE(glm::length(in), 1.0f);
        sphereRadius += glm::length(in);

        const glm::vec3 on = g.directionOnSphere();
        ASSERT_NEAR(glm::length(on), 1.0f, 1e-6f);
        surfaceMean += glm::dvec3(on);

        const glm::vec2 disc = g.pointInCircle();
        ASSERT_LE(glm::length(disc), 1.0f);
        circleRadius += glm::length(disc);
    }
    // Uniform in a ball the mean distance from the centre is 3/4, in a disc 2/3: points
    // bunched at the centre or on the rim would be far off.
    EXPECT_NEAR(sphereRadius / kDraws, 0.75, 0.01);
    EXPECT_NEAR(circleRadius / kDraws, 2.0 / 3.0, 0.01);
    // Directions cover the whole sphere, not one side of it.
    EXPECT_LT(glm::length(surfaceMean / double(kDraws)), 0.03);
}

} // namespace
