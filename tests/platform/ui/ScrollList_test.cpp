// The scroll list: stacking its items, dragging within its bounds, and clipping what lies
// outside it both from the draw list and from pointer hits.
#include <gtest/gtest.h>

#include "platform/ui/Image.h"
#include "platform/ui/ScrollList.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

class Pressed : public Component {
    ENGINE_REFLECT(Pressed)
public:
    int clicks = 0;
    void onPointerClick(const PointerEvent&) override { ++clicks; }
};
void Pressed::reflect(TypeBuilder<Pressed>&) {}

// A list 400 units tall at (100, 600) holding five items of 140 with 20 between them (780 of
// items in all, so 380 are hidden at first).
struct ScrollFixture : UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        Registry::instance().add<Pressed>();
        setScreen({1080, 1920});
        auto& view = element("List", {100, 600}, {800, 400});
        view.object().addComponent<Image>().color = {0, 0, 0, 0};
        list = &view.object().addComponent<ScrollList>();
        list->spacing = 20;
        auto& content = element("Content", {0, 0}, {0, 0}, &view.object());
        for (int i = 0; i < 5; ++i) {
            auto& item = element("Item" + std::to_string(i), {0, 0}, {50, 140}, &content.object());
            item.object().addComponent<Image>();
            items.push_back(&item);
            presses.push_back(&item.object().addComponent<Pressed>());
        }
        world.step(1.0f / 60);
    }
    void drag(float fromY, float toY, float x = 500) {
        pointer({x, fromY}, true, true, false);
        for (int i = 1; i <= 4; ++i) pointer({x, fromY + (toY - fromY) * static_cast<float>(i) / 4}, false, true, false);
        pointer({x, toY}, false, false, true);
    }
    ScrollList* list = nullptr;
    std::vector<RectLayout*> items;
    std::vector<Pressed*> presses;
};

} // namespace

TEST_F(ScrollFixture, StacksItemsTopDownAtTheirHeightAndTheListsWidth) {
    for (int i = 0; i < 5; ++i) {
        Rect r = items[static_cast<size_t>(i)]->screenRect();
        EXPECT_NEAR(r.max.y, 1000 - 160.0f * static_cast<float>(i), 1e-3f) << i;
        EXPECT_NEAR(r.size().y, 140, 1e-3f) << i;
        EXPECT_NEAR(r.min.x, 100, 1e-3f);
        EXPECT_NEAR(r.size().x, 800, 1e-3f);
    }
    EXPECT_NEAR(list->contentHeight(), 780, 1e-3f);
    EXPECT_NEAR(list->maxScrollOffset(), 380, 1e-3f);
}

TEST_F(ScrollFixture, DraggingScrollsWithTheFingerAndStopsAtBothEnds) {
    drag(700, 800);  // finger up by 100: the items follow it up
    EXPECT_NEAR(list->scrollOffset(), 100, 1e-3f);
    EXPECT_NEAR(items[0]->screenRect().max.y, 1100, 1e-3f);
    drag(700, 1500);  // far past the last item
    EXPECT_NEAR(list->scrollOffset(), 380, 1e-3f);
    EXPECT_NEAR(items[4]->screenRect().min.y, 600, 1e-3f);  // the last item rests on the bottom edge
    drag(900, 100);  // far past the first
    EXPECT_NEAR(list->scrollOffset(), 0, 1e-3f);
    for (Pressed* p : presses) EXPECT_EQ(p->clicks, 0) << "a drag is no click";
}

TEST_F(ScrollFixture, WhatIsScrolledOutOfViewIsNeitherDrawnNorPressed) {
    // Item 3 spans 380..520 at first: below the list's bottom edge (600), so hidden.
    tap({500, 450});
    EXPECT_EQ(presses[3]->clicks, 0);
    // Item 2 (540..680) is cut by the edge: its visible part takes presses, the rest not.
    tap({500, 650});
    EXPECT_EQ(presses[2]->clicks, 1);
    tap({500, 560});
    EXPECT_EQ(presses[2]->clicks, 1);

    ui.rebuild(world);
    ASSERT_FALSE(ui.drawList().quads.empty());
    for (const Quad2D& q : ui.drawList().quads)
        for (Vec2 p : q.pos) {
            EXPECT_GE(p.y, 600 - 1e-3f);
            EXPECT_LE(p.y, 1000 + 1e-3f);
        }

    list->setScrollOffset(200);  // item 3 now spans 580..720
    tap({500, 650});
    EXPECT_EQ(presses[3]->clicks, 1);
}

TEST_F(ScrollFixture, ClippingCutsTextureCoordinatesWithTheQuad) {
    Texture tex;
    tex.resize(8, 8);
    items[2]->getComponent<Image>()->setSprite(&tex);  // 540..680: the lower 60 of 140 are cut
    ui.rebuild(world);
    const Quad2D* cut = nullptr;
    for (const Quad2D& q : ui.drawList().quads)
        if (q.texture == &tex) cut = &q;
    ASSERT_NE(cut, nullptr);
    EXPECT_NEAR(cut->pos[0].y, 600, 1e-3f);
    EXPECT_NEAR(cut->pos[2].y, 680, 1e-3f);
    EXPECT_NEAR(cut->uv[0].y, 60.0f / 140.0f, 1e-4f);
    EXPECT_NEAR(cut->uv[2].y, 1, 1e-6f);

    list->clipChildren = false;
    ui.rebuild(world);
    size_t below = 0;
    for (const Quad2D& q : ui.drawList().quads)
        if (q.pos[0].y < 600) ++below;
    EXPECT_GT(below, 0u) << "without clipping the hidden items are drawn";
}
