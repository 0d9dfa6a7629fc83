// Image quads: plain, filled (horizontal, vertical, radial) and nine-sliced; drawing order
// and canvas group alpha.
#include <gtest/gtest.h>

#include "platform/ui/UiGroup.h"
#include "platform/ui/Image.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// Draws a single image straight through buildQuads rather than the ui draw list, so the quad
// counts a test sees belong to that image alone. The slicing and aspect tests rely on the 64 x 32
// size of tex.
struct ImageFixture : UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        setScreen({1080, 1920});
        tex.resize(64, 32);
    }
    Image& image(Vec2 pos, Vec2 size) {
        auto& r = element("Image", pos, size);
        return r.object().addComponent<Image>();
    }
    DrawList2D draw(const Image& img) {
        DrawList2D out;
        img.buildQuads(out, uiFrameOf(img.object()), 1.0f);
        return out;
    }
    Texture tex;
};

// One row of the fill table. min and max are compared with corners 0 and 2, which lie opposite
// each other and so fix the whole upright rectangle.
struct FillCase {
    FillMethod method;
    int origin;
    float amount;
    Vec2 min, max;      // expected quad rectangle (the image is 400 x 200 at 100, 100)
    Vec2 uvMin, uvMax;
};

} // namespace

TEST_F(ImageFixture, LinearFillsCutTheQuadAndItsTextureTogether) {
    // Origin 0 keeps the left or bottom part, origin 1 the right or top part. With 0.25 of 400
    // units, 100 stay: x 100..200 with u 0..0.25, or x 400..500 with u 0.75..1. The None row
    // expects the full quad in spite of its amount of 0.3.
    const FillCase cases[] = {
        {FillMethod::None, 0, 0.3f, {100, 100}, {500, 300}, {0, 0}, {1, 1}},
        {FillMethod::Horizontal, 0, 0.25f, {100, 100}, {200, 300}, {0, 0}, {0.25f, 1}},
        {FillMethod::Horizontal, 1, 0.25f, {400, 100}, {500, 300}, {0.75f, 0}, {1, 1}},
        {FillMethod::Horizontal, 0, 1.7f, {100, 100}, {500, 300}, {0, 0}, {1, 1}},  // clamped
        {FillMethod::Vertical, 0, 0.5f, {100, 100}, {500, 200}, {0, 0}, {1, 0.5f}},
        {FillMethod::Vertical, 1, 0.5f, {100, 200}, {500, 300}, {0, 0.5f}, {1, 1}},
    };
    Image& img = image({100, 100}, {400, 200});
    img.setSprite(&tex);
    for (const FillCase& c : cases) {
        img.fillMethod = c.method;
        img.fillOrigin = c.origin;
        img.fillAmount = c.amount;
        DrawList2D d = draw(img);
        ASSERT_EQ(d.quads.size(), 1u);
        const Quad2D& q = d.quads[0];
        std::string what = "method " + std::to_string(static_cast<int>(c.method)) + " amount " + std::to_string(c.amount);
        EXPECT_NEAR(q.pos[0].x, c.min.x, 1e-3f) << what;
        EXPECT_NEAR(q.pos[0].y, c.min.y, 1e-3f) << what;
        EXPECT_NEAR(q.pos[2].x, c.max.x, 1e-3f) << what;
        EXPECT_NEAR(q.pos[2].y, c.max.y, 1e-3f) << what;
        EXPECT_NEAR(q.uv[0].x, c.uvMin.x, 1e-6f) << what;
        EXPECT_NEAR(q.uv[0].y, c.uvMin.y, 1e-6f) << what;
        EXPECT_NEAR(q.uv[2].x, c.uvMax.x, 1e-6f) << what;
        EXPECT_NEAR(q.uv[2].y, c.uvMax.y, 1e-6f) << what;
        EXPECT_EQ(q.texture, &tex);
    }
    // Nothing at all for an empty fill (also for a value that is not a number).
    img.fillMethod = FillMethod::Horizontal;
    img.fillAmount = 0;
    EXPECT_TRUE(draw(img).quads.empty());
    img.fillAmount = std::nanf("");
    EXPECT_TRUE(draw(img).quads.empty());
}

TEST_F(ImageFixture, RadialFillCoversTheRightShareClockwiseFromTheTop) {
    Image& img = image({0, 0}, {200, 200});
    img.fillMethod = FillMethod::Radial360;
    // Sets the amount, redraws and returns the quad count with the box around all corners. The box
    // starts inside out so that the first corner replaces both ends. The amount stays set on the
    // image afterwards.
    auto bounds = [&](float amount) {
        img.fillAmount = amount;
        DrawList2D d = draw(img);
        Rect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
        for (auto& q : d.quads)
            for (auto& p : q.pos) {
                r.min = glm::min(r.min, p);
                r.max = glm::max(r.max, p);
            }
        return std::make_pair(d.quads.size(), r);
    };
    // The centre is (100, 100), and an eighth of a turn is 45 degrees, which ends exactly in the
    // corner (200, 200). Each full eighth takes one quad, hence 1, 4 and 8 quads for 0.125, 0.5
    // and 1.
    auto [n8, eighth] = bounds(0.125f);  // centre to the top-right corner
    EXPECT_EQ(n8, 1u);
    EXPECT_NEAR(eighth.min.x, 100, 1e-3f);
    EXPECT_NEAR(eighth.max.x, 200, 1e-3f);
    EXPECT_NEAR(eighth.min.y, 100, 1e-3f);
    EXPECT_NEAR(eighth.max.y, 200, 1e-3f);
    auto [n2, half] = bounds(0.5f);  // the right half
    EXPECT_EQ(n2, 4u);
    EXPECT_NEAR(half.min.x, 100, 1e-3f);
    EXPECT_NEAR(half.max.x, 200, 1e-3f);
    EXPECT_NEAR(half.min.y, 0, 1e-3f);
    EXPECT_NEAR(half.max.y, 200, 1e-3f);
    auto [nFull, full] = bounds(1.0f);
    EXPECT_EQ(nFull, 8u);
    EXPECT_NEAR(full.min.x, 0, 1e-3f);
    // A partial piece ends on the edge where the angle points: 0.0625 is halfway to the corner.
    img.fillAmount = 0.0625f;
    DrawList2D d = draw(img);
    ASSERT_EQ(d.quads.size(), 1u);
    // 0.0625 of a turn is 22.5 degrees, or pi/8. The top edge is 100 units above the centre, so
    // the ray meets it 100 * tan(pi/8) = 41.4 to the right, at x = 141.4.
    EXPECT_NEAR(d.quads[0].pos[2].x, 100 + 100 * std::tan(3.14159265f / 8), 1e-2f);
    EXPECT_NEAR(d.quads[0].pos[2].y, 200, 1e-3f);
    // Counter-clockwise the first eighth lies left of the centre.
    img.fillClockwise = false;
    auto [nc, ccw] = bounds(0.125f);
    EXPECT_NEAR(ccw.min.x, 0, 1e-3f);
    EXPECT_NEAR(ccw.max.x, 100, 1e-3f);
}

TEST_F(ImageFixture, NineSliceKeepsCornersAndShrinksBordersThatDoNotFit) {
    Image& img = image({0, 0}, {300, 100});
    img.setSprite(&tex);  // 64 x 32
    img.sliceBorder = {16, 8, 16, 8};
    // Quads run from bottom-left (0) to top-right (8). The inner edges lie at 300 - 16 = 284 and
    // 100 - 8 = 92; in the texture the border is 16/64 = 8/32 = 0.25.
    DrawList2D d = draw(img);
    ASSERT_EQ(d.quads.size(), 9u);
    // Bottom-left corner keeps its size; its texture part is exactly the border.
    EXPECT_NEAR(d.quads[0].pos[2].x, 16, 1e-3f);
    EXPECT_NEAR(d.quads[0].pos[2].y, 8, 1e-3f);
    EXPECT_NEAR(d.quads[0].uv[2].x, 0.25f, 1e-6f);
    EXPECT_NEAR(d.quads[0].uv[2].y, 0.25f, 1e-6f);
    // Top-right corner.
    EXPECT_NEAR(d.quads[8].pos[0].x, 284, 1e-3f);
    EXPECT_NEAR(d.quads[8].pos[0].y, 92, 1e-3f);
    // Narrower than both borders: they shrink evenly, the middle column vanishes.
    img.getComponent<RectLayout>()->sizeOffset = {20, 100};
    // The borders want 16 + 16 = 32 of only 20 units, so each gets 10. The middle column is then 0
    // wide and its three quads are left out: 9 - 3 = 6.
    DrawList2D narrow = draw(img);
    EXPECT_EQ(narrow.quads.size(), 6u);
    EXPECT_NEAR(narrow.quads[0].pos[2].x, 10, 1e-3f);
}

TEST_F(ImageFixture, PreserveAspectFitsThePictureInside) {
    Image& img = image({0, 0}, {400, 400});
    img.setSprite(&tex);  // 2:1
    img.preserveAspect = true;
    // In a square box the width limits a 2:1 picture: it becomes 400 x 200, centred, with 100
    // units free below and above.
    DrawList2D d = draw(img);
    ASSERT_EQ(d.quads.size(), 1u);
    EXPECT_NEAR(d.quads[0].pos[0].y, 100, 1e-3f);
    EXPECT_NEAR(d.quads[0].pos[2].y, 300, 1e-3f);
    EXPECT_NEAR(d.quads[0].pos[2].x, 400, 1e-3f);
}

TEST_F(ImageFixture, DrawListFollowsHierarchyOrderAndGroupAlpha) {
    auto& back = element("Back", {0, 0}, {100, 100});
    back.object().addComponent<Image>().color = {1, 0, 0, 1};
    auto& group = back.object().addComponent<UiGroup>();
    // The group dims Back's own image as well as its child, but not the sibling Front. Only alpha
    // is multiplied: 1 * 0.5 = 0.5 for Back and 0.5 * 0.5 = 0.25 for Child.
    group.alpha = 0.5f;
    auto& child = element("Child", {0, 0}, {50, 50}, &back.object());
    child.object().addComponent<Image>().color = {0, 1, 0, 0.5f};
    auto& front = element("Front", {0, 0}, {100, 100});
    front.object().addComponent<Image>().color = {0, 0, 1, 1};
    auto& hidden = element("Hidden", {0, 0}, {100, 100});
    hidden.object().addComponent<Image>();
    hidden.object().setActive(false);
    world.step(1.0f / 60);
    const auto& q = ui.drawList().quads;
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].color, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(q[1].color, (Color{0, 1, 0, 0.25f}));
    EXPECT_EQ(q[2].color, (Color{0, 0, 1, 1}));
}
