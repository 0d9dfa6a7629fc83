// The page scroller: page layout, drag and snap to the nearest page, goToPage, the page
// changed event and the page indicator.
#include <gtest/gtest.h>

#include "platform/ui/Image.h"
#include "platform/ui/PageIndicator.h"
#include "platform/ui/PageScroller.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

class Tapped : public Component {
    ENGINE_REFLECT(Tapped)
public:
    int clicks = 0;
    void onPointerClick(const PointerEvent&) override { ++clicks; }
};
void Tapped::reflect(TypeBuilder<Tapped>&) {}

// Three pages in a 1000 x 800 view at (40, 500), each with one cell that counts clicks. The pages
// start as 10 x 10; the scroller has to stretch them to the view and set them side by side.
struct ScrollerFixture : UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        Registry::instance().add<Tapped>();
        setScreen({1080, 1920});
        auto& view = element("Pager", {40, 500}, {1000, 800});
        view.object().addComponent<Image>();
        scroller = &view.object().addComponent<PageScroller>();
        auto& content = element("Content", {0, 0}, {0, 0}, &view.object());
        for (int i = 0; i < 3; ++i) {
            auto& page = element("Page" + std::to_string(i), {0, 0}, {10, 10}, &content.object());
            pages.push_back(&page);
            auto& cell = element("Cell", {100, 100}, {200, 200}, &page.object());
            cell.object().addComponent<Image>();
            cells.push_back(&cell.object().addComponent<Tapped>());
        }
        // Subscribed before the first frame, so an event sent on start would show up in changes;
        // the first test checks that there is none.
        scroller->onPageChanged.add(nullptr, HandlerKey{}, [this](int p) { changes.push_back(p); });
        world.step(1.0f / 60);  // first frame: onStart
    }
    // Press, four held moves of a quarter of the way each, then release where the last move ended.
    // From 800 to 400 the moves land on 700, 600, 500 and 400.
    void drag(float fromX, float toX, float y = 900) {
        pointer({fromX, y}, true, true, false);
        for (int i = 1; i <= 4; ++i) pointer({fromX + (toX - fromX) * static_cast<float>(i) / 4, y}, false, true, false);
        pointer({toX, y}, false, false, true);
    }
    // 30 frames of 1/60 make half a second, within which a snap has to finish for the position
    // checks to hold.
    void settle() {
        for (int i = 0; i < 30; ++i) world.step(1.0f / 60);
    }
    float pageLeft(int i) { return pages[static_cast<size_t>(i)]->screenRect().min.x; }

    PageScroller* scroller = nullptr;
    std::vector<RectLayout*> pages;
    std::vector<Tapped*> cells;
    std::vector<int> changes;
};

} // namespace

TEST_F(ScrollerFixture, PagesFillTheViewSideBySide) {
    EXPECT_EQ(scroller->pageCount(), 3);
    EXPECT_EQ(scroller->currentPage(), 0);
    EXPECT_NEAR(pageLeft(0), 40, 1e-3f);
    EXPECT_NEAR(pageLeft(1), 1040, 1e-3f);
    EXPECT_NEAR(pages[0]->screenRect().max.y, 1300, 1e-3f);
    EXPECT_NEAR(pages[0]->width(), 1000, 1e-3f);
    EXPECT_TRUE(changes.empty());
}

TEST_F(ScrollerFixture, DragSnapsToTheNearestPage) {
    struct Case {
        float from, to;
        int expect;
    };
    // From page 0: 400 px left is less than half a page (stays), 600 px moves on.
    const Case cases[] = {{800, 400, 0}, {800, 200, 1}, {900, 100, 2}, {100, 900, 1}, {100, 1000, 0}, {900, 100, 1}};
    // The rows build on each other, so their order matters. Pages are 1000 wide: the third row
    // starts at offset 1000 and drags on to 1800, nearest to page 2; the fifth goes from 1000 back
    // to 100, nearest to page 0.
    for (const Case& c : cases) {
        drag(c.from, c.to);
        EXPECT_EQ(scroller->currentPage(), c.expect) << c.from << " -> " << c.to;
        settle();
        EXPECT_NEAR(pageLeft(c.expect), 40, 0.5f) << "snapped " << c.expect;
    }
    // Six drags but five events: the first one falls back to page 0 and reports nothing.
    EXPECT_EQ(changes, (std::vector<int>{1, 2, 1, 0, 1}));
    // Dragging past the last page stops at it.
    drag(900, 0);
    drag(900, 0);
    drag(900, 0);
    settle();
    EXPECT_EQ(scroller->currentPage(), 2);
    EXPECT_NEAR(scroller->scrollOffset(), 2000, 0.5f);
}

TEST_F(ScrollerFixture, PagesFollowTheFingerDuringADrag) {
    pointer({800, 900}, true, true, false);
    pointer({700, 900}, false, true, false);
    pointer({500, 900}, false, true, false);
    EXPECT_TRUE(scroller->isDragging());
    // The whole 300 units since the press at 800 count, including the move that turned the press
    // into a drag.
    EXPECT_NEAR(pageLeft(0), 40 - 300, 1e-3f);
    pointer({500, 900}, false, false, true);
    // A press that became a drag does not click the cell under it.
    EXPECT_EQ(cells[0]->clicks, 0);
}

TEST_F(ScrollerFixture, TapOnACellStillClicksIt) {
    // The cell covers 140..340 by 600..800: the view's corner (40, 500) plus 100 each way.
    tap({250, 750});
    EXPECT_EQ(cells[0]->clicks, 1);
}

TEST_F(ScrollerFixture, GoToPageAnimatedOrAtOnceAndClamped) {
    scroller->goToPage(2, false);
    EXPECT_NEAR(pageLeft(2), 40, 1e-3f);
    scroller->goToPage(1, true);
    EXPECT_EQ(scroller->currentPage(), 1);  // decided at once
    world.step(1.0f / 60);
    // With page 2 in view, page 1 lay at 40 - 1000 = -960. After one frame it has to be strictly
    // between there and 40: moving, but not done.
    float mid = pageLeft(1);
    EXPECT_LT(mid, 40);
    EXPECT_GT(mid, 40 - 1000);
    settle();
    EXPECT_NEAR(pageLeft(1), 40, 1e-3f);
    scroller->goToPage(99, false);
    EXPECT_EQ(scroller->currentPage(), 2);
    scroller->goToPage(-5, false);
    EXPECT_EQ(scroller->currentPage(), 0);
    scroller->goToPage(0, false);  // no change, no event
    EXPECT_EQ(changes, (std::vector<int>{2, 1, 2, 0}));
}

TEST_F(ScrollerFixture, RemovingPagesSettlesOnTheLastOne) {
    scroller->goToPage(2, false);
    world.destroy(pages[2]->object());
    world.destroy(pages[1]->object());
    // The scroller stood on page 2, which is gone; after this frame it has to have fallen back to
    // the last page left. The stored pointers to the destroyed pages and their cells must not be
    // used from here on.
    world.step(1.0f / 60);
    EXPECT_EQ(scroller->currentPage(), 0);
    EXPECT_NEAR(pageLeft(0), 40, 1e-3f);
}

TEST_F(ScrollerFixture, IndicatorHighlightsTheCurrentDot) {
    auto& dots = element("Dots", {0, 0}, {300, 50});
    std::vector<Image*> dotImages;
    for (int i = 0; i < 3; ++i)
        dotImages.push_back(&element("Dot", {0, 0}, {20, 20}, &dots.object()).object().addComponent<Image>());
    auto& ind = dots.object().addComponent<PageIndicator>();
    ind.scroller.reset(scroller);
    // This frame has to colour the dots for page 0, since no page change has been sent yet.
    world.step(1.0f / 60);
    EXPECT_EQ(dotImages[0]->color, ind.activeColor);
    EXPECT_EQ(dotImages[1]->color, ind.inactiveColor);
    scroller->goToPage(2, false);  // follows at once through the event
    EXPECT_EQ(dotImages[2]->color, ind.activeColor);
    EXPECT_EQ(dotImages[0]->color, ind.inactiveColor);
}
