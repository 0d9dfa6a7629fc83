#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>

#include "platform/core/transform.h"
#include "platform/core/world.h"

using namespace engine;

namespace {
// Same bits in every element; any two not-a-numbers pass (their payloads follow the order the
// compiler gave a product's operands).
bool sameBits(const Mat4& a, const Mat4& b) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::memcmp(&a[c][r], &b[c][r], sizeof(float)) != 0 && !(std::isnan(a[c][r]) && std::isnan(b[c][r])))
                return false;
    return true;
}

// Values that tell a faithful copy of glm's arithmetic from a shortcut: signed zeros (0 * -2 is
// -0, and -0 + 0 is 0), numbers whose products round, huge and tiny ones.
float pick(std::mt19937& rng) {
    static const float special[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, -2.0f, 1e-30f, -1e-30f, 3e30f, -3e30f, 1.0f / 3.0f,
                                    std::numeric_limits<float>::denorm_min()};
    std::uniform_int_distribution<int> kind(0, 3);
    if (kind(rng) == 0) return special[std::uniform_int_distribution<size_t>(0, std::size(special) - 1)(rng)];
    return std::uniform_real_distribution<float>(-50.0f, 50.0f)(rng);
}
} // namespace

// World matrices are composed with vector steps; they must keep glm's bits, or traces and
// physics would drift from what the plain formula gives.
TEST(TransformMatrices, ComposedLikeGlmBitForBit) {
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        const Vec3 p(pick(rng), pick(rng), pick(rng)), s(pick(rng), pick(rng), pick(rng));
        Quat q(pick(rng), pick(rng), pick(rng), pick(rng));
        if (i % 2) q = glm::normalize(q);
        const Mat4 expected = glm::translate(Mat4(1.0f), p) * glm::mat4_cast(q) * glm::scale(Mat4(1.0f), s);
        ASSERT_TRUE(sameBits(composeLocal(p, q, s), expected)) << "case " << i;

        Mat4 a, b;
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r) {
                a[c][r] = pick(rng);
                b[c][r] = pick(rng);
            }
        ASSERT_TRUE(sameBits(multiplyMatrices(a, b), a * b)) << "case " << i;
    }
}

TEST(TransformMatrices, WorldMatrixFollowsParentsAndChanges) {
    World world;
    auto& a = world.createObject("a");
    auto& b = world.createObject("b", &a.transform());
    a.transform().setLocalPosition({1, -0.0f, 3});
    a.transform().setLocalEulerAngles({10, 20, 30});
    a.transform().setLocalScale({2, -1, 0.5f});
    b.transform().setLocalPosition({-4, 5, 0});
    b.transform().setLocalEulerAngles({0, 90, 0});
    auto local = [](const Transform& t) {
        return glm::translate(Mat4(1.0f), t.localPosition()) * glm::mat4_cast(t.localRotation()) *
               glm::scale(Mat4(1.0f), t.localScale());
    };
    EXPECT_TRUE(sameBits(b.transform().localToWorld(), local(a.transform()) * local(b.transform())));
    const unsigned before = b.transform().version();
    a.transform().setLocalPosition({7, 8, 9});
    EXPECT_NE(b.transform().version(), before);  // a parent's move is the child's too
    EXPECT_TRUE(sameBits(b.transform().localToWorld(), local(a.transform()) * local(b.transform())));
}

// Setting the pose an object already has is no change: no new version for it or its children,
// so nothing kept against the version is made again. A value that only compares equal (-0
// for 0) is a change: the world matrix must take its bits.
TEST(TransformMatrices, OnlyANewValueIsAChange) {
    World world;
    auto& a = world.createObject("a");
    auto& b = world.createObject("b", &a.transform());
    a.transform().setLocalPosition({1, 0, 3});
    a.transform().setLocalEulerAngles({10, 20, 30});
    a.transform().setLocalScale({2, 1, 0.5f});
    struct Case { const char* what; std::function<void(Transform&)> set; bool change; };
    const Case cases[] = {
        {"same position", [](Transform& t) { t.setLocalPosition({1, 0, 3}); }, false},
        {"same rotation", [](Transform& t) { t.setLocalRotation(t.localRotation()); }, false},
        {"same scale", [](Transform& t) { t.setLocalScale({2, 1, 0.5f}); }, false},
        {"same world position", [](Transform& t) { t.setPosition(t.position()); }, false},
        {"-0 for 0", [](Transform& t) { t.setLocalPosition({1, -0.0f, 3}); }, true},
        {"new scale", [](Transform& t) { t.setLocalScale({2, 1, 0.25f}); }, true},
    };
    for (const Case& c : cases) {
        const unsigned va = a.transform().version(), vb = b.transform().version();
        b.transform().localToWorld();
        c.set(a.transform());
        EXPECT_EQ(a.transform().version() != va, c.change) << c.what;
        EXPECT_EQ(b.transform().version() != vb, c.change) << c.what;
        const Mat4 expected = composeLocal(a.transform().localPosition(), a.transform().localRotation(),
                                           a.transform().localScale());
        EXPECT_TRUE(sameBits(a.transform().localToWorld(), expected)) << c.what;
    }
}
