// Where the sun's shadow map looks: centred on the ground ahead of a camera that looks down,
// everything near that point inside the map, and whole-texel steps as the camera glides, so
// shadow edges do not crawl.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/render/shadow_view.h"

using namespace engine;

namespace {

Vec3 toMap(const ShadowView& v, const Vec3& p) { return Vec3(v.lookup * Vec4(p, 1)); }

TEST(ShadowView, CoversTheGroundTheCameraLooksAtAndMovesInWholeTexels) {
    const Vec3 sun = glm::normalize(Vec3(-0.4f, -0.75f, 0.5f));
    const Vec3 forward = glm::normalize(Vec3(0, -0.4f, 0.9f));
    const float radius = 14;
    const int size = 1024;
    ShadowView v = fitShadowView(sun, {0, 4.6f, -6.2f}, forward, radius, size);
    EXPECT_NEAR(v.focus.y, 0, 1e-5f);
    EXPECT_GT(v.focus.z, -6.2f);  // ahead of the camera
    EXPECT_NEAR(v.texelWorld, 2 * radius / size, 1e-6f);

    // The player below the camera and a tall thing ahead both land inside the map.
    for (Vec3 p : {Vec3(0, 1, 0), Vec3(0, 3, 8), Vec3(1.7f, 0, 2)}) {
        Vec3 m = toMap(v, p);
        EXPECT_GT(m.x, 0.02f);
        EXPECT_LT(m.x, 0.98f);
        EXPECT_GT(m.y, 0.02f);
        EXPECT_LT(m.y, 0.98f);
        EXPECT_GT(m.z, 0.0f);
        EXPECT_LT(m.z, 1.0f);
    }
    // Closer to the sun means a smaller depth.
    EXPECT_LT(toMap(v, Vec3(0, 2, 0) - sun).z, toMap(v, Vec3(0, 2, 0)).z);

    // Gliding forward by a fraction of a texel or by many: a fixed world point always moves
    // by whole texels on the map.
    for (float dz : {0.003f, 0.12f, 3.7f}) {
        ShadowView w = fitShadowView(sun, {0, 4.6f, -6.2f + dz}, forward, radius, size);
        Vec3 a = toMap(v, {0.5f, 0, 1}), b = toMap(w, {0.5f, 0, 1});
        for (float d : {(b.x - a.x) * size, (b.y - a.y) * size}) EXPECT_NEAR(d, std::round(d), 0.02f) << dz;
    }
}

TEST(ShadowView, AStraightDownSunOrAHorizonCameraStillGiveAMap) {
    ShadowView down = fitShadowView({0, -1, 0}, {0, 5, 0}, {0, 0, 1}, 10, 512);
    Vec3 m = Vec3(down.lookup * Vec4(down.focus, 1));
    EXPECT_NEAR(m.x, 0.5f, 0.01f);
    EXPECT_NEAR(m.y, 0.5f, 0.01f);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(down.viewProj[i][j]));
}

} // namespace
