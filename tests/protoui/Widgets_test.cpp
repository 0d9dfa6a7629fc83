// The kit's widgets: the multi-image bar's split, the level progress tweens, the bump and the
// coin counter, and the press-scale behaviour (also on every button of the game).
#include <cmath>

#include "../screens/screens_fixture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectLayout.h"
#include "protoui/BumpOnClick.h"
#include "protoui/MultiImageProgressbar.h"
#include "protoui_fixture.h"

namespace {

using namespace protouitest;

// Each test calls build itself with the widths it needs. The world owns the bar and the segments,
// so bar and segs are plain pointers that stay usable as long as the test's world does. segs has
// the same order as bar->images, so segs[0] is the first to fill.
struct BarFixture : KitFixture {
    MultiImageProgressbar* bar = nullptr;
    std::vector<engine::Image*> segs;
    // A bar of segments of the given widths.
    void build(std::vector<float> widths) {
        auto& o = world->createObject("Bar");
        o.addComponent<engine::RectLayout>();
        bar = &o.addComponent<MultiImageProgressbar>();
        for (size_t i = 0; i < widths.size(); ++i) {
            auto& s = world->createObject("Seg" + std::to_string(i), &o.transform());
            s.addComponent<engine::RectLayout>().sizeOffset = {widths[i], 40};
            auto& img = s.addComponent<engine::Image>();
            img.fillMethod = engine::FillMethod::Horizontal;
            segs.push_back(&img);
            bar->images.emplace_back(&img);
        }
    }
};

// Each segment's share of the value follows its width, not the number of segments: widths 100 and
// 300 make the first one a quarter of the bar and the second the other three quarters.
TEST_F(BarFixture, OneValueFillsTheSegmentsOneAfterAnotherByTheirWidths) {
    build({100, 300});
    frames(1);
    EXPECT_EQ(segs[0]->fillAmount, 0) << "empty after the first frame";
    struct Case {
        float v, a, b;
    };
    // With a total width of 400, 0.625 stands for 250 units: 100 fill the first segment and the
    // remaining 150 fill half of the second, hence 1 and 0.5. Values below 0 or above 1 give an
    // empty or a full bar, and NaN counts as empty instead of reaching fillAmount.
    const Case cases[] = {{0.125f, 0.5f, 0}, {0.25f, 1, 0}, {0.625f, 1, 0.5f}, {1, 1, 1},
                          {-0.5f, 0, 0},     {2, 1, 1},     {std::nanf(""), 0, 0}};
    for (const Case& c : cases) {
        bar->SetValue(c.v);
        EXPECT_NEAR(segs[0]->fillAmount, c.a, 1e-5f) << c.v;
        EXPECT_NEAR(segs[1]->fillAmount, c.b, 1e-5f) << c.v;
    }
}

// With a total width of 0 no share can be worked out, so a value above 0 must fill every segment
// and 0 must empty every segment. SetValue also has to work before the bar has seen a frame.
TEST_F(BarFixture, SegmentsWithoutWidthNeverDivideByZero) {
    build({0, 0});
    bar->SetValue(0.5f);  // before the first frame too
    for (auto* s : segs) EXPECT_EQ(s->fillAmount, 1);
    bar->SetValue(0);
    for (auto* s : segs) EXPECT_EQ(s->fillAmount, 0);
}

TEST_F(BarFixture, LevelProgressTweensSideBySideAndKeepsTheUnclampedValue) {
    build({100, 300});
    auto& o = world->createObject("Progress");
    auto& p = o.addComponent<LevelProgress>();
    p.progressbar.reset(bar);
    auto& caption = world->createObject("Level", &o.transform()).addComponent<engine::Label>();
    p.levelText.reset(&caption);
    frames(1);
    p.SetLevel(4);
    EXPECT_EQ(caption.getText(), "Level 4");
    // Turns the two fill amounts back into one bar value, weighted by width: 100/400 and 300/400.
    // With fills 1 and 0.5 it gives 0.25 + 0.375 = 0.625.
    auto shown = [&] { return segs[0]->fillAmount * 0.25f + segs[1]->fillAmount * 0.75f; };

    // The second call starts from 0.8, the value last asked for, although the bar still shows 0
    // because no frame has passed. The first tween is not cancelled.
    p.SetProgress01(0.8f, false);
    p.SetProgress01(0.2f, false);
    frames(6);
    // Two tweens run, 0 -> 0.8 and 0.8 -> 0.2; the later one steps last and shows.
    EXPECT_GT(shown(), 0.2f);
    EXPECT_LT(shown(), 0.8f);
    // Together with the 6 frames before, this makes 0.6 s, enough for both tweens to have ended
    // and left the later target showing.
    frames(30);
    EXPECT_NEAR(shown(), 0.2f, 1e-4f);

    // Passing true applies the value at once, without frames. Only the display is limited to 1;
    // lastValue keeps 1.5 as the start of the next tween.
    p.SetProgress01(1.5f, true);
    EXPECT_NEAR(shown(), 1, 1e-5f) << "a value past the end shows a full bar";
    EXPECT_EQ(p.lastValue(), 1.5f);
    p.SetProgress01(0.5f, false);
    frames(1);
    EXPECT_NEAR(shown(), 1, 1e-5f) << "the next tween starts from 1.5, so the bar stays full at first";
    frames(30);
    EXPECT_NEAR(shown(), 0.5f, 1e-4f);
}

// Steps the counter by hand, so its time advances by exactly 0.05 s a step and no world frame adds
// to it. The rest scale is the 2 set before the component was added, and the peak is relative to
// it.
TEST_F(KitFixture, BumpGrowsAndShrinksLinearlyAndRestartsFromRest) {
    auto& o = world->createObject("Coins");
    o.transform().setLocalScale({2, 2, 2});
    auto& coins = o.addComponent<CoinCounter>();
    auto& text = world->createObject("Text", &o.transform()).addComponent<engine::Label>();
    coins.currencyText.reset(&text);
    frames(1);
    coins.SetValue(120);
    EXPECT_EQ(text.getText(), "120");
    coins.SetValue(12.5f);
    EXPECT_EQ(text.getText(), "12.5");
    EXPECT_EQ(coins.countdown() <= 0, true) << "no bump without asking";

    coins.SetValue(145, true);
    EXPECT_EQ(text.getText(), "145");
    // The first step after a bump still shows the rest scale; the peak comes two steps later and
    // rest again two steps after that, so growing and shrinking take 0.1 s each. Halfway up is 2 +
    // 0.5 / 2 = 2.25.
    const float want[] = {2, 2.25f, 2.5f, 2.25f, 2, 2};  // rest 2, peak 2 x 1.25, in 0.05 s steps
    for (float w : want) {
        coins.step(0.05f);
        EXPECT_NEAR(o.transform().localScale().x, w, 1e-4f);
    }
    // A bump during a bump snaps back to rest and starts over.
    coins.Bump();
    coins.step(0.05f);
    coins.step(0.05f);
    EXPECT_NEAR(o.transform().localScale().x, 2.25f, 1e-4f);
    coins.Bump();
    EXPECT_NEAR(o.transform().localScale().x, 2, 1e-4f);
    // Idle, it holds the rest scale against others.
    for (int i = 0; i < 5; ++i) coins.step(0.05f);
    o.transform().setLocalScale({3, 3, 3});
    frames(1);
    EXPECT_NEAR(o.transform().localScale().x, 2, 1e-4f);
}

// DownScale multiplies the object's own scale axis by axis, so with {1, 2, 1} the y scale goes
// from 2 to 2 x 1.4 = 2.8. Release must bring back the original scale, not 1.
TEST_F(KitFixture, BumpOnClickScalesWhilePressedAndComesBackWhenHidden) {
    auto& o = world->createObject("Button");
    o.transform().setLocalScale({1, 2, 1});
    auto& press = o.addComponent<Utils::BumpOnClick>();
    frames(1);
    press.onPointerDown({});
    EXPECT_NEAR(o.transform().localScale().y, 2.8f, 1e-5f) << "the code default makes it 1.4 times larger";
    press.onPointerClick({});
    EXPECT_NEAR(o.transform().localScale().y, 2.8f, 1e-5f) << "a click does nothing more";
    press.onPointerUp({});
    EXPECT_NEAR(o.transform().localScale().y, 2, 1e-5f);
    press.DownScale = 0.9f;
    press.onPointerDown({});
    EXPECT_NEAR(o.transform().localScale().x, 0.9f, 1e-5f);
    // No onPointerUp follows here, so deactivation itself has to restore the scale; otherwise the
    // button would still be enlarged or shrunk when shown again.
    o.setActive(false);  // the click closed its screen while the finger was down
    EXPECT_NEAR(o.transform().localScale().x, 1, 1e-5f);

    // Through the pointer, on a button of a canvas.
    auto& canvas = world->createObject("Canvas");
    canvas.addComponent<engine::Canvas>();
    auto& b = world->createObject("Pressable", &canvas.transform());
    b.addComponent<engine::RectLayout>().sizeOffset = {300, 150};
    b.addComponent<engine::Image>();
    b.addComponent<engine::Button>();
    b.addComponent<Utils::BumpOnClick>().DownScale = 0.94f;
    frames(1);
    auto& in = world->input();
    // This is the middle of the 1080 x 1920 screen, where the test expects the 300 x 150 button to
    // lie with its default layout.
    in.pointerPosition = {540, 960};
    in.pointerPressed = in.pointerHeld = true;
    frames(1);
    EXPECT_NEAR(b.transform().localScale().x, 0.94f, 1e-5f);
    // The test plays the input device, so it has to clear the pressed and held flags itself before
    // raising the released one.
    in.pointerPressed = in.pointerHeld = false;
    in.pointerReleased = true;
    frames(1);
    EXPECT_NEAR(b.transform().localScale().x, 1, 1e-5f);
}

struct GameButtons : screenstest::BootFixture {};

TEST_F(GameButtons, EveryButtonOfTheGamePressScalesOnce) {
    boot();
    auto buttons = world->findAll<engine::Button>(true);
    // Guards against a lookup that finds few or no buttons, which would let the loop below pass
    // without checking much.
    ASSERT_GE(buttons.size(), 10u);
    for (engine::Button* b : buttons) {
        EXPECT_NE(b->object().getComponent<Utils::BumpOnClick>(), nullptr) << b->object().path();
        EXPECT_EQ(b->pressedScale, 1.0f) << b->object().path() << ": two scalers would fight";
    }
}

} // namespace
