// Scene labels are drawn through the main camera: where they project, how tall they are at
// their distance (capped near the camera), and nothing for labels behind it or without text.
#include "platform/render/Camera.h"
#include "platform/ui/WorldLabel.h"
#include "ui_fixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;

struct WorldLabels : uitest::UiFixture {
    engine::Camera* cam = nullptr;
    void SetUp() override {
        UiFixture::SetUp();
        setScreen({500, 1000});
        cam = &world.createObject("Camera").addComponent<engine::Camera>();
        cam->fieldOfView = 60;
    }
    engine::WorldLabel& label(Vec3 at, const std::string& text, float size = 1) {
        auto& l = world.createObject("Label").addComponent<engine::WorldLabel>();
        l.transform().setPosition(at);
        l.text = text;
        l.size = size;
        return l;
    }
    // The bounds of the quads drawn.
    bool drawn(Vec2& mn, Vec2& mx) {
        ui.rebuild(world);
        const auto& q = ui.drawList().quads;
        if (q.empty()) return false;
        mn = mx = q[0].pos[0];
        for (const auto& quad : q)
            for (Vec2 p : quad.pos) mn = glm::min(mn, p), mx = glm::max(mx, p);
        return true;
    }
};

TEST_F(WorldLabels, ALabelAheadIsCentredWhereItProjectsAndShrinksWithDistance) {
    engine::WorldLabel& l = label({0, 0, 10}, "88", 0.5f);  // below the cap at both distances
    Vec2 mn, mx;
    ASSERT_TRUE(drawn(mn, mx));
    EXPECT_NEAR((mn.x + mx.x) / 2, 250, 3);
    EXPECT_NEAR((mn.y + mx.y) / 2, 500, 30);
    const float nearHeight = mx.y - mn.y;
    l.transform().setPosition({0, 0, 20});
    ASSERT_TRUE(drawn(mn, mx));
    EXPECT_NEAR(mx.y - mn.y, nearHeight / 2, nearHeight * 0.05f);
    // Off to the right in the world, to the right on the screen.
    l.transform().setPosition({3, 0, 20});
    ASSERT_TRUE(drawn(mn, mx));
    EXPECT_GT(mn.x, 260);
}

TEST_F(WorldLabels, CloseToTheCameraTheTextStaysReadableSize) {
    label({0, 0, 0.5f}, "88");
    Vec2 mn, mx;
    ASSERT_TRUE(drawn(mn, mx));
    EXPECT_LE(mx.y - mn.y, 1000 / 16.0f * 1.3f);
}

TEST_F(WorldLabels, BehindTheCameraEmptyOrWithoutACameraNothingIsDrawn) {
    engine::WorldLabel& l = label({0, 0, -5}, "88");
    Vec2 mn, mx;
    EXPECT_FALSE(drawn(mn, mx));
    l.transform().setPosition({0, 0, 5});
    l.text.clear();
    EXPECT_FALSE(drawn(mn, mx));
    l.text = "88";
    cam->setEnabled(false);
    EXPECT_FALSE(drawn(mn, mx));
}

} // namespace
