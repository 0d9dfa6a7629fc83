// Pointer dispatch: topmost element first, blocking, inactive objects, canvas order, canvas
// groups, clicks versus drags; button bindings by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/Slider.h"
#include "platform/ui/pointer.h"
#include "ui_fixture.h"

using namespace engine;
using uitest::UiFixture;

namespace {

// One log for all probes, so tests can check the order of callbacks across objects. It outlives
// each test, so SetUp clears it, and tests clear it between taps they judge apart.
std::vector<std::string> g_events;

// Notes every pointer callback as "<object>.<hook>".
class PointerProbe : public Component {
    ENGINE_REFLECT(PointerProbe)
public:
    void note(const char* what) { g_events.push_back(object().name() + "." + what); }
    void onPointerDown(const PointerEvent&) override { note("down"); }
    void onPointerUp(const PointerEvent&) override { note("up"); }
    void onPointerClick(const PointerEvent&) override { note("click"); }
};
void PointerProbe::reflect(TypeBuilder<PointerProbe>&) {}

// Takes part in drags through the DragHandler interface rather than the pointer hooks. The start
// goes into the shared log, where its order against other objects' callbacks can be checked;
// positions and the end stay in the probe itself.
class DragProbe : public Component, public DragHandler {
    ENGINE_REFLECT(DragProbe)
    ENGINE_COMPONENT_INTERFACES(DragHandler)
public:
    std::vector<float> xs;
    bool ended = false;
    void onBeginDrag(const PointerEvent&) override { g_events.push_back("begin-drag"); }
    void onDrag(const PointerEvent& e) override { xs.push_back(e.position.x); }
    void onEndDrag(const PointerEvent&) override { ended = true; }
};
void DragProbe::reflect(TypeBuilder<DragProbe>&) {}

// A target for button bindings.
class ClickTarget : public Component {
    ENGINE_REFLECT(ClickTarget)
public:
    std::vector<std::string> calls;
    void Plain() { calls.push_back("Plain"); }
    void WithInt(int n) { calls.push_back("WithInt " + std::to_string(n)); }
    void WithText(std::string s) { calls.push_back("WithText " + s); }
    void Boom() { throw std::runtime_error("broken handler"); }
};
// Bindings find a method by the string given here, and a name not listed counts as unknown. The
// parameter type decides how a binding's argument text is read: "42" reaches WithInt as a number
// and WithText as text.
void ClickTarget::reflect(TypeBuilder<ClickTarget>& t) {
    t.method("Plain", &ClickTarget::Plain);
    t.method("WithInt", &ClickTarget::WithInt);
    t.method("WithText", &ClickTarget::WithText);
    t.method("Boom", &ClickTarget::Boom);
}

struct PointerFixture : UiFixture {
    void SetUp() override {
        UiFixture::SetUp();
        Registry::instance().add<PointerProbe>();
        Registry::instance().add<ClickTarget>();
        g_events.clear();
        setScreen({1080, 1920});
    }
    // A hit-testable element with a probe.
    RectLayout& probe(const std::string& name, Vec2 pos, Vec2 size, SceneObject* parent = nullptr) {
        auto& r = element(name, pos, size, parent);
        r.object().addComponent<Image>();
        r.object().addComponent<PointerProbe>();
        return r;
    }
};

} // namespace

TEST_F(PointerFixture, PressGoesToTopmostAndBlocksWhatLiesBelow) {
    probe("Button", {100, 100}, {400, 200});
    probe("Panel", {300, 150}, {400, 400});  // later sibling: drawn on top, overlaps the button's right half
    // Button spans 100..500 by 100..300 and Panel 300..700 by 150..550, so this point lies in both
    // and only Panel may report it. The next one, (150, 150), is left of Panel.
    tap({400, 200});                          // inside both
    EXPECT_EQ(g_events, (std::vector<std::string>{"Panel.down", "Panel.up", "Panel.click"}));
    g_events.clear();
    tap({150, 150});  // only the button
    EXPECT_EQ(g_events, (std::vector<std::string>{"Button.down", "Button.up", "Button.click"}));
    g_events.clear();
    tap({900, 1500});  // nothing there
    EXPECT_TRUE(g_events.empty());
}

TEST_F(PointerFixture, ChildrenAreOnTopOfParentsAndCanvasesBySortOrder) {
    auto& parent = probe("Parent", {0, 0}, {500, 500});
    probe("Child", {100, 100}, {100, 100}, &parent.object());
    // A second canvas created first but sorted above.
    auto& top = world.createObject("Overlay");
    top.addComponent<Canvas>().sortOrder = 10;
    probe("Popup", {0, 0}, {50, 50}, &top);
    canvas->sortOrder = 0;

    // The first point lies in Child, the second only in Parent. The third lies in both Parent and
    // Popup, and Popup wins because its canvas has sort order 10 against 0.
    tap({150, 150});
    tap({300, 300});
    tap({20, 20});
    EXPECT_EQ(g_events, (std::vector<std::string>{"Child.down", "Child.up", "Child.click", "Parent.down", "Parent.up",
                                                  "Parent.click", "Popup.down", "Popup.up", "Popup.click"}));
}

TEST_F(PointerFixture, InactiveAndDisabledElementsReceiveNothingAndDoNotBlock) {
    probe("Below", {0, 0}, {500, 500});
    // Hidden and NoRay cover the same square as Below and come later, so either would take the
    // press if it still counted.
    auto& hidden = probe("Hidden", {0, 0}, {500, 500});
    hidden.object().setActive(false);
    auto& noRay = probe("NoRay", {0, 0}, {500, 500});
    noRay.object().getComponent<Image>()->raycastTarget = false;
    tap({100, 100});
    EXPECT_EQ(g_events, (std::vector<std::string>{"Below.down", "Below.up", "Below.click"}));

    // A disabled probe component on the hit object gets nothing, the others still do.
    g_events.clear();
    auto* below = world.findObject("Below");
    below->getComponent<PointerProbe>()->setEnabled(false);
    tap({100, 100});
    EXPECT_TRUE(g_events.empty());
}

TEST_F(PointerFixture, UiGroupLetsPressesThroughWhenNotBlocking) {
    probe("Back", {0, 0}, {500, 500});
    auto& overlay = element("Overlay", {0, 0}, {500, 500});
    auto& group = overlay.object().addComponent<UiGroup>();
    probe("Front", {0, 0}, {500, 500}, &overlay.object());
    // The group governs what lies beneath it: Overlay has no Image of its own, so it is its child
    // Front that stops taking the press. Front covers Back fully, so Back can hear a tap only
    // then.
    group.blocksRaycasts = false;
    tap({100, 100});
    EXPECT_EQ(g_events, (std::vector<std::string>{"Back.down", "Back.up", "Back.click"}));
    g_events.clear();
    group.blocksRaycasts = true;
    tap({100, 100});
    EXPECT_EQ(g_events, (std::vector<std::string>{"Front.down", "Front.up", "Front.click"}));
}

TEST_F(PointerFixture, PurelyVisualChildPassesThePressToItsParent) {
    auto& button = probe("Button", {0, 0}, {300, 100});
    // Icon has an Image and so is hit first at (20, 20), but no component on it handles presses.
    // The press then climbs to the parent, which does.
    element("Icon", {10, 10}, {50, 50}, &button.object()).object().addComponent<Image>();
    tap({20, 20});
    EXPECT_EQ(g_events, (std::vector<std::string>{"Button.down", "Button.up", "Button.click"}));
}

TEST_F(PointerFixture, ElementScaledToNothingIsNotHit) {
    probe("Below", {0, 0}, {500, 500});
    auto& popup = probe("Popup", {0, 0}, {500, 500});
    // Zero scale squeezes the rectangle to a point, and mapping a screen point back through it
    // would divide by zero. The popup has to count as missed and let the press through.
    popup.transform().setLocalScale({0, 0, 1});
    tap({100, 100});
    EXPECT_EQ(g_events, (std::vector<std::string>{"Below.down", "Below.up", "Below.click"}));
}

TEST_F(PointerFixture, ReleaseElsewhereGivesUpButNoClick) {
    probe("A", {0, 0}, {200, 200});
    probe("B", {500, 500}, {200, 200});
    pointer({100, 100}, true, true, false);
    // The release belongs to the object that was pressed, so A gets it although the pointer is
    // over B, and B hears nothing.
    pointer({600, 600}, false, false, true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"A.down", "A.up"}));
}

TEST_F(PointerFixture, ObjectDeactivatedWhilePressedGetsNoRelease) {
    auto& a = probe("A", {0, 0}, {200, 200});
    pointer({100, 100}, true, true, false);
    // Switched off between press and release, so the held target has to be checked again on
    // release; neither up nor click may arrive.
    a.object().setActive(false);
    pointer({100, 100}, false, false, true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"A.down"}));
}

TEST_F(PointerFixture, DragGoesToNearestHandlerAboveAndCancelsTheClick) {
    Registry::instance().add<DragProbe>();
    auto& area = element("Area", {0, 0}, {1000, 1000});
    auto& drag = area.object().addComponent<DragProbe>();
    // Item takes the press but handles no drags, so the drag climbs to Area, which needs no Image
    // for that.
    probe("Item", {100, 100}, {200, 200}, &area.object());
    pointer({150, 150}, true, true, false);
    pointer({155, 150}, false, true, false);  // below the threshold: not a drag yet
    EXPECT_TRUE(drag.xs.empty());
    // Now 100 units from the press, past the threshold: the drag begins, and the same move is
    // already reported as x = 250. The release adds 280. Item still gets its up, but no click.
    pointer({250, 150}, false, true, false);
    pointer({280, 150}, false, false, true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Item.down", "begin-drag", "Item.up"}));
    EXPECT_EQ(drag.xs, (std::vector<float>{250, 280}));
    EXPECT_TRUE(drag.ended);
}

TEST_F(PointerFixture, ButtonRunsBindingsByNameThenCodeSubscribers) {
    auto& targetObj = world.createObject("Target");
    auto& target = targetObj.addComponent<ClickTarget>();
    auto& b = element("Button", {0, 0}, {300, 100});
    b.object().addComponent<Image>();
    auto& button = b.object().addComponent<Button>();
    // Each binding holds a target, a method name and the argument as text. They run in list order,
    // before the handler added to onClick below.
    button.clickBindings = {{&target, "Plain", ""}, {&target, "WithInt", "42"}, {&target, "WithText", "42"},
                            {&target, "WithText", "ExtraCoins"}};
    int codeClicks = 0;
    button.onClick.add(nullptr, HandlerKey{}, [&] {
        ++codeClicks;
        target.calls.push_back("code");
    });
    tap({50, 50});
    EXPECT_EQ(target.calls, (std::vector<std::string>{"Plain", "WithInt 42", "WithText 42", "WithText ExtraCoins", "code"}));
    EXPECT_EQ(codeClicks, 1);
    EXPECT_EQ(Log::errorCount(), 0);
}

TEST_F(PointerFixture, BrokenBindingsAreReportedAndTheRestStillRun) {
    auto& targetObj = world.createObject("Target");
    auto& target = targetObj.addComponent<ClickTarget>();
    auto& gone = world.createObject("Gone").addComponent<ClickTarget>();
    auto& b = element("Button", {0, 0}, {300, 100});
    b.object().addComponent<Image>();
    auto& button = b.object().addComponent<Button>();
    button.clickBindings = {{&target, "NoSuchMethod", ""}, {&target, "WithInt", "not a number"},
                            {&target, "Boom", ""},         {&gone, "Plain", ""},
                            {&target, "Plain", ""}};
    // Destroyed after the binding was stored, so the button has to notice at click time that the
    // target is gone and warn rather than call it. The working Plain binding comes last to show
    // that none of the broken ones, not even the exception from Boom, stops the rest.
    world.destroy(gone.object());
    tap({50, 50});
    EXPECT_EQ(target.calls, (std::vector<std::string>{"Plain"}));
    EXPECT_EQ(Log::errorCount(), 3);  // unknown method, unfit argument, throwing handler
    EXPECT_EQ(Log::warningCount(), 1);  // destroyed target
}

TEST_F(PointerFixture, ButtonNotInteractableIgnoresClicksAndShowsDisabledTint) {
    auto& target = world.createObject("Target").addComponent<ClickTarget>();
    auto& b = element("Button", {0, 0}, {300, 100});
    auto& img = b.object().addComponent<Image>();
    auto& button = b.object().addComponent<Button>();
    button.clickBindings = {{&target, "Plain", ""}};
    button.pressedScale = 0.9f;
    auto& group = b.object().addComponent<UiGroup>();

    // Press and release are sent apart so that tint and scale can be checked in between. The
    // release restores both and runs the binding once.
    pointer({50, 50}, true, true, false);
    EXPECT_EQ(img.tint, button.pressedColor);
    EXPECT_FLOAT_EQ(b.transform().localScale().x, 0.9f);
    pointer({50, 50}, false, false, true);
    EXPECT_EQ(img.tint, button.normalColor);
    EXPECT_FLOAT_EQ(b.transform().localScale().x, 1.0f);
    EXPECT_EQ(target.calls.size(), 1u);

    // The group switches the button off without any change to the button itself, so the call count
    // stays at 1 from the press before.
    group.interactable = false;
    tap({50, 50});
    EXPECT_EQ(target.calls.size(), 1u);
    EXPECT_EQ(img.tint, button.disabledColor);
    // The image's own colour is never overwritten by the tint.
    EXPECT_EQ(img.color, Color::white());
}

TEST_F(PointerFixture, SliderFollowsPressAndDrag) {
    auto& s = element("Slider", {100, 100}, {400, 50});
    s.object().addComponent<Image>();
    auto& fill = element("Fill", {0, 0}, {400, 50}, &s.object()).object().addComponent<Image>();
    fill.fillMethod = FillMethod::Horizontal;
    auto& slider = s.object().addComponent<Slider>();
    slider.minValue = 0;
    slider.maxValue = 10;
    slider.fillImage.reset(&fill);
    std::vector<float> seen;
    slider.onValueChanged.add(nullptr, HandlerKey{}, [&](float v) { seen.push_back(v); });
    // The slider spans x 100..500, so 200 gives 100/400 = 0.25 and, on 0..10, the value 2.5. In
    // the same way 400 gives 7.5, while 900 would give 20 and stops at 10. The press alone already
    // sets the value.
    pointer({200, 120}, true, true, false);   // a quarter along
    pointer({400, 120}, false, true, false);  // three quarters (a drag)
    pointer({900, 120}, false, false, true);  // past the end: clamped
    EXPECT_EQ(seen, (std::vector<float>{2.5f, 7.5f, 10.0f}));
    EXPECT_FLOAT_EQ(fill.fillAmount, 1.0f);
    // Moves the fill to 5/10 = 0.5 but sends no event, so seen stays at three values.
    slider.setValueWithoutNotify(5);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_FLOAT_EQ(fill.fillAmount, 0.5f);
}
