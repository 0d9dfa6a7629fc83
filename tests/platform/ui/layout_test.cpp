// Canvas scaling across screen shapes, safe areas, anchored rectangles and layout groups.
#include <gtest/gtest.h>

#include "platform/ui/GridLayout.h"
#include "platform/ui/RowLayout.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

void expectRect(const Rect& r, Vec2 min, Vec2 max, const std::string& what) {
    EXPECT_NEAR(r.min.x, min.x, 0.01f) << what;
    EXPECT_NEAR(r.min.y, min.y, 0.01f) << what;
    EXPECT_NEAR(r.max.x, max.x, 0.01f) << what;
    EXPECT_NEAR(r.max.y, max.y, 0.01f) << what;
}

struct ScreenCase {
    const char* name;
    Vec2 screen;
    SafeArea insets;
    float scale;         // expected pixels per canvas unit
    Vec2 canvasUnits;    // expected canvas size
    Rect topBar;         // full-width bar anchored to the top, 200 units high
    Rect centreButton;   // 400 x 100 button in the middle
};

} // namespace

TEST_F(UiFixture, CanvasFitsReferenceOnEveryScreenShape) {
    const ScreenCase cases[] = {
        {"reference 1080x1920", {1080, 1920}, {}, 1.0f, {1080, 1920}, {{0, 1720}, {1080, 1920}},
         {{340, 910}, {740, 1010}}},
        // 4:3 tablet: the height limits, the canvas gets wider than the reference.
        {"tablet 1536x2048", {1536, 2048}, {}, 2048.0f / 1920, {1440, 1920}, {{0, 2048 - 200 * 2048.0f / 1920}, {1536, 2048}},
         {{768 - 200 * 2048.0f / 1920, 1024 - 50 * 2048.0f / 1920}, {768 + 200 * 2048.0f / 1920, 1024 + 50 * 2048.0f / 1920}}},
        // 21:9 phone: the width limits, the canvas gets taller.
        {"tall 1080x2520", {1080, 2520}, {}, 1.0f, {1080, 2520}, {{0, 2320}, {1080, 2520}}, {{340, 1210}, {740, 1310}}},
        // Notch and home bar: everything stays inside the safe area.
        {"tall with insets", {1080, 2520}, {0, 0, 120, 60}, 1.0f, {1080, 2340}, {{0, 2200}, {1080, 2400}},
         {{340, 60 + 1170 - 50}, {740, 60 + 1170 + 50}}},
        // Half-size screen: everything at half scale.
        {"small 540x960", {540, 960}, {}, 0.5f, {1080, 1920}, {{0, 860}, {540, 960}}, {{170, 455}, {370, 505}}},
    };
    auto& bar = element("TopBar", {0, 0}, {0, 200});
    bar.anchorMin = {0, 1};
    bar.anchorMax = {1, 1};
    bar.pivot = {0.5f, 1};
    auto& button = element("Button", {0, 0}, {400, 100});
    button.anchorMin = button.anchorMax = button.pivot = {0.5f, 0.5f};

    for (const ScreenCase& c : cases) {
        setScreen(c.screen, c.insets);
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f) << c.name;
        EXPECT_NEAR(canvas->size().x, c.canvasUnits.x, 0.05f) << c.name;
        EXPECT_NEAR(canvas->size().y, c.canvasUnits.y, 0.05f) << c.name;
        expectRect(bar.screenRect(), c.topBar.min, c.topBar.max, std::string(c.name) + " top bar");
        expectRect(button.screenRect(), c.centreButton.min, c.centreButton.max, std::string(c.name) + " button");
        // Sizes in canvas units do not depend on the screen.
        EXPECT_NEAR(button.width(), 400, 0.01f) << c.name;
    }
}

TEST_F(UiFixture, ScaleModesAndBadScreenValues) {
    setScreen({1536, 2048});
    canvas->scaleMode = CanvasScaleMode::Shrink;
    EXPECT_NEAR(canvas->scaleFactor(), 1536.0f / 1080, 1e-4f);
    canvas->scaleMode = CanvasScaleMode::WidthOrHeight;
    canvas->widthOrHeightWeight = 0;
    EXPECT_NEAR(canvas->scaleFactor(), 1536.0f / 1080, 1e-4f);
    canvas->widthOrHeightWeight = 1;
    EXPECT_NEAR(canvas->scaleFactor(), 2048.0f / 1920, 1e-4f);

    // Insets larger than the screen, or negative, never turn the area inside out.
    Rect r = Canvas::pixelRectFor({1080, 1920}, SafeArea{800, 800, -50, 5000}, true);
    EXPECT_LE(r.min.x, r.max.x);
    EXPECT_LE(r.min.y, r.max.y);
    EXPECT_GE(r.min.x, 0);
    EXPECT_LE(r.max.y, 1920);
    setScreen({0, 0});
    EXPECT_GT(canvas->scaleFactor(), 0);
}

TEST_F(UiFixture, StretchedChildrenPivotScaleAndNesting) {
    setScreen({1080, 1920});
    auto& panel = element("Panel", {100, 200}, {600, 800});
    // A child stretched inside its parent with 10-unit margins.
    auto& inner = element("Inner", {0, 0}, {-20, -20}, &panel.object());
    inner.anchorMin = {0, 0};
    inner.anchorMax = {1, 1};
    inner.pivot = {0.5f, 0.5f};
    expectRect(inner.screenRect(), {110, 210}, {690, 990}, "stretched child");
    EXPECT_NEAR(inner.width(), 580, 0.01f);

    // Scaling the parent about its pivot (bottom-left here) scales the child with it.
    panel.transform().setLocalScale({0.5f, 0.5f, 1});
    expectRect(panel.screenRect(), {100, 200}, {400, 600}, "scaled panel");
    expectRect(inner.screenRect(), {105, 205}, {395, 595}, "child of scaled panel");
    EXPECT_TRUE(inner.containsScreenPoint({200, 300}));
    EXPECT_FALSE(inner.containsScreenPoint({600, 900}));

    // The transform's local position offsets the element in canvas units.
    panel.transform().setLocalScale({1, 1, 1});
    panel.transform().setLocalPosition({50, -20, 0});
    expectRect(panel.screenRect(), {150, 180}, {750, 980}, "offset panel");
}

TEST_F(UiFixture, HorizontalGroupPlacesChildrenInARow) {
    setScreen({1080, 1920});
    auto& row = element("Row", {0, 0}, {1000, 200});
    auto& group = row.object().addComponent<RowLayout>();
    group.spacing = 20;
    group.padding.left = 10;
    group.padding.top = 5;
    auto& a = element("A", {999, 999}, {100, 50}, &row.object());
    auto& b = element("B", {0, 0}, {200, 80}, &row.object());
    auto& hidden = element("Hidden", {0, 0}, {300, 80}, &row.object());
    hidden.object().setActive(false);
    auto& c = element("C", {0, 0}, {100, 50}, &row.object());
    group.applyLayout();
    // Upper-left: from the left padding, tops 5 units below the row's top (y = 200).
    expectRect(a.screenRect(), {10, 145}, {110, 195}, "A");
    expectRect(b.screenRect(), {130, 115}, {330, 195}, "B");
    expectRect(c.screenRect(), {350, 145}, {450, 195}, "C (inactive sibling skipped)");

    group.childAlignment = Alignment::MiddleCenter;
    group.padding = {};
    group.applyLayout();
    // Row of 100 + 20 + 200 + 20 + 100 = 440 centred in 1000.
    expectRect(a.screenRect(), {280, 75}, {380, 125}, "A centred");
    expectRect(c.screenRect(), {620, 75}, {720, 125}, "C centred");
}

TEST_F(UiFixture, GridGroupFillsRowsAndWraps) {
    setScreen({1080, 1920});
    auto& page = element("Page", {0, 0}, {700, 700});
    auto& grid = page.object().addComponent<GridLayout>();
    grid.cellSize = {200, 150};
    grid.spacing = {50, 25};
    grid.padding.left = grid.padding.top = 10;
    std::vector<RectLayout*> cells;
    for (int i = 0; i < 5; ++i) cells.push_back(&element("Cell" + std::to_string(i), {0, 0}, {1, 1}, &page.object()));
    EXPECT_EQ(grid.columns(), 2);  // (690 + 50) / 250 = 2.96 whole cells
    grid.applyLayout();
    expectRect(cells[0]->screenRect(), {10, 540}, {210, 690}, "cell 0");
    expectRect(cells[1]->screenRect(), {260, 540}, {460, 690}, "cell 1");
    expectRect(cells[2]->screenRect(), {10, 365}, {210, 515}, "cell 2 starts the second row");
    expectRect(cells[4]->screenRect(), {10, 190}, {210, 340}, "cell 4 on the third row");

    grid.constraintCount = 3;
    grid.applyLayout();
    expectRect(cells[2]->screenRect(), {510, 540}, {710, 690}, "three columns");
}
