// The console panel over the shipped boot scene: its state table, rows built once, labels
// refreshed while closed, hotkeys before the first opening, the slider and selector rows, the
// game's own commands, and records that cannot become a row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../screens/screens_fixture.h"
#include "app/AutoplaySwitch.h"
#include "console/ConsoleCommand.h"
#include "console/ConsoleSelector.h"
#include "console/ConsoleSlider.h"
#include "console/ZorazConsole.h"
#include "flow/ZorazCore.h"
#include "platform/adnet/ad_network.h"
#include "platform/scene/scene_data.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollList.h"

using namespace Kernel::Console;

namespace {

// Members that cannot become rows, each for another reason.
class BrokenCommands : public engine::Component {
    ENGINE_REFLECT(BrokenCommands)
public:
    int32_t count = 0;
    float ratio = 0;
    int32_t GetCount() const { return count; }
    void SetCount(int32_t v) { count = v; }
    float GetRatio() const { return ratio; }
    void SetRatio(float v) { ratio = v; }
    int32_t NotAList() const { return 1; }
    void Pick() {}
    void Take(int) {}
};
void BrokenCommands::reflect(engine::TypeBuilder<BrokenCommands>& t) {
    t.field("count", &BrokenCommands::count).mark(ConsoleCommand("Field", 0.0f, 1.0f));      // fields are not searched
    t.method("Pick", &BrokenCommands::Pick).mark(ConsoleCommand("Pick", "NotAList"));        // a method as a selector
    t.method("Take", &BrokenCommands::Take).mark(ConsoleCommand("Take"));                    // takes a parameter
    t.method("NotAList", &BrokenCommands::NotAList);
    t.property("Count", &BrokenCommands::GetCount, &BrokenCommands::SetCount)
        .mark(ConsoleCommand("Count slider", 0.0f, 5.0f));                                   // slider over an int
    t.property("Ratio", &BrokenCommands::GetRatio, &BrokenCommands::SetRatio)
        .mark(ConsoleCommand("Ratio selector", "NotAList"));                                 // selector over a float
    t.property("Count2", &BrokenCommands::GetCount, &BrokenCommands::SetCount)
        .mark(ConsoleCommand("No list", "NotAList"));                                        // method gives no list
}

// A base whose marked method a derived type registers again without the marker.
class GreeterBase : public engine::Component {
    ENGINE_REFLECT(GreeterBase)
public:
    int greetings = 0;
    virtual void Greet() { ++greetings; }
};
void GreeterBase::reflect(engine::TypeBuilder<GreeterBase>& t) { t.method("Greet", &GreeterBase::Greet).mark(ConsoleCommand("Greet")); }
class Greeter : public GreeterBase {
    ENGINE_REFLECT(Greeter)
public:
    void Greet() override { greetings += 10; }
};
void Greeter::reflect(engine::TypeBuilder<Greeter>& t) {
    t.base<GreeterBase>();
    t.method("Greet", &Greeter::Greet);
}

struct ConsoleFixture : screenstest::BootFixture {
    std::vector<std::string> warnings;

    void SetUp() override {
        BootFixture::SetUp();
        engine::Registry::instance().add<BrokenCommands>();
        engine::Registry::instance().add<Greeter>();
        engine::AdNetwork::shared().reset();
        engine::Log::setSink([this](engine::LogLevel l, const std::string& m) {
            if (l == engine::LogLevel::Warning && m.rfind("console:", 0) == 0) warnings.push_back(m);
        });
    }
    void TearDown() override {
        engine::Log::setSink({});
        engine::AdNetwork::shared().reset();
        BootFixture::TearDown();
    }
    // Boots the shipped boot scene; `enabled` sets the console's switch before its first frame.
    void start(bool enabled, const std::function<void()>& beforeFirstFrame = {}) {
        boot();
        console()->Enabled = enabled;
        if (beforeFirstFrame) beforeFirstFrame();
        ASSERT_TRUE(runUntil(Models::GameState::StartMenu));
    }
    ZorazConsole* console() const { return world->findFirst<ZorazConsole>(true); }
    engine::SceneObject& canvasObject() const { return console()->ConsoleCanvas->object(); }
    engine::SceneObject& content() const { return *console()->Rows.get(); }
    std::vector<engine::SceneObject*> rows() const {
        std::vector<engine::SceneObject*> out;
        for (engine::Transform* t : content().transform().children()) out.push_back(&t->object());
        return out;
    }
    // The row whose (first) label reads `text`.
    engine::SceneObject* row(const std::string& text) const {
        for (engine::SceneObject* r : rows()) {
            std::vector<engine::Label*> labels;
            r->getComponentsInChildren<engine::Label>(labels, true);
            for (engine::Label* l : labels)
                if (l->getText() == text || l->getText().rfind(text + " - ", 0) == 0) return r;
        }
        return nullptr;
    }
    void key(const std::string& name) {
        world->input().keysDown.insert(name);
        world->step(1 / 60.f);
        world->input().keysDown.clear();
    }
    float activatorAlpha() const { return console()->ActivateButtonView->color.a; }
};

} // namespace

TEST_F(ConsoleFixture, DisabledConsoleShowsNothingFindsNothingAndIgnoresShow) {
    start(false);
    EXPECT_FALSE(canvasObject().ownActive());
    console()->Show();
    key("`");
    frames(3);
    EXPECT_FALSE(console()->IsOpen());
    EXPECT_FALSE(canvasObject().ownActive());
    EXPECT_TRUE(console()->cache.empty());
    EXPECT_EQ(console()->RowCount(), 0);
    EXPECT_TRUE(rows().empty());

    // Switched on later (a scenario, a test): the first opening searches, once.
    console()->Enabled = true;
    console()->Show();
    EXPECT_TRUE(console()->IsOpen());
    EXPECT_TRUE(canvasObject().ownActive());
    EXPECT_GE(console()->RowCount(), 9);
}

TEST_F(ConsoleFixture, StateTableOpenCloseReopenBuildsRowsOnce) {
    start(true);
    // Enabled, not built: commands found, canvas up with its invisible activation control.
    EXPECT_TRUE(canvasObject().ownActive());
    EXPECT_FALSE(console()->Container->ownActive());
    EXPECT_EQ(activatorAlpha(), 0.0f);
    size_t found = console()->cache.size();
    EXPECT_GE(found, 9u);
    EXPECT_TRUE(rows().empty());

    // The activation control in the top-left corner opens the panel.
    tap(centreOf(console()->ActivateButtonView->object()));
    EXPECT_TRUE(console()->IsOpen());
    EXPECT_TRUE(console()->Container->activeInTree());
    EXPECT_EQ(activatorAlpha(), 1.0f);
    int built = console()->RowCount();
    EXPECT_EQ(built, static_cast<int>(found));
    EXPECT_EQ(rows().size(), found);
    for (const char* name : {"Win level", "Lose level", "Open shop", "Add 1000 coins", "Level", "Time scale", "Ad fill", "Bot"})
        EXPECT_NE(row(name), nullptr) << name;
    frames(150);  // the activation picture has turned half round, with a bounce
    EXPECT_NEAR(std::abs(console()->ActivateButtonView->transform().localEulerAngles().z), 180, 0.5f);

    // Built, closed: rows hidden, labels still refreshed.
    key("`");
    EXPECT_FALSE(console()->IsOpen());
    EXPECT_FALSE(console()->Container->activeInTree());
    EXPECT_EQ(activatorAlpha(), 0.0f);
    engine::Label* fps = row("FPS 60.0") ? row("FPS 60.0")->getComponentInChildren<engine::Label>(true) : nullptr;
    ASSERT_NE(fps, nullptr);
    frames(40, 1 / 30.f);
    EXPECT_EQ(fps->getText(), "FPS 30.0");

    // Built, open again: the same rows, nothing rebuilt.
    console()->Show();
    EXPECT_TRUE(console()->IsOpen());
    EXPECT_EQ(console()->RowCount(), built);
    EXPECT_EQ(rows().size(), found);
}

TEST_F(ConsoleFixture, HotkeysRunBeforeThePanelWasEverOpened) {
    start(true);
    controller()->BeginGame();
    key("w");
    EXPECT_EQ(model()->State, Models::GameState::LevelCompleted);
    EXPECT_EQ(model()->Level, 1);
    EXPECT_EQ(console()->RowCount(), 0);
    EXPECT_TRUE(rows().empty());
    // "s" opens the shop from anywhere, "l" loses only during a run.
    key("l");
    EXPECT_EQ(model()->State, Models::GameState::LevelCompleted);
    key("s");
    EXPECT_EQ(model()->State, Models::GameState::Shop);
}

TEST_F(ConsoleFixture, ButtonsSlidersAndSelectorsDriveTheirMembers) {
    start(true);
    console()->Show();
    frames(1);  // the selectors wire their buttons on their first frame

    int money = model()->Money;
    tap(centreOf(*row("Add 1000 coins")));
    EXPECT_EQ(model()->Money, money + 1000);

    // Slider moved to 0.5: "0.50" in its value label, and the property holds 0.5.
    auto* slider = row("Time scale")->getComponent<ConsoleSlider>();
    ASSERT_NE(slider, nullptr);
    slider->Slider->setValue(0.5f);
    EXPECT_EQ(slider->Value->getText(), "0.50");
    EXPECT_FLOAT_EQ(world->time().timeScale, 0.5f);
    EXPECT_FLOAT_EQ(world->findFirst<ZorazCore>()->GetTimeScale(), 0.5f);
    EXPECT_FLOAT_EQ(slider->Slider->getValue(), 0.5f);
    EXPECT_FLOAT_EQ(slider->Slider->maxValue, 3.0f);

    // Ad fill off: the simulated network has nothing to show.
    auto* fill = row("Ad fill")->getComponent<ConsoleSelector>();
    EXPECT_EQ(fill->actionText->getText(), "Ad fill - On");
    fill->Previous();
    EXPECT_EQ(fill->actionText->getText(), "Ad fill - Off");
    tap(centreOf(fill->actionButton->object()));
    EXPECT_FALSE(engine::AdNetwork::shared().isRewardedReady());
    EXPECT_FALSE(engine::AdNetwork::shared().isInterstitialReady());

    // The bot on and off again.
    auto* bot = row("Bot")->getComponent<ConsoleSelector>();
    auto* botSwitch = world->findFirst<app::AutoplaySwitch>();
    bot->Next();
    bot->Apply();
    EXPECT_EQ(botSwitch->GetBot(), 1);
    bot->Previous();
    bot->Apply();
    EXPECT_EQ(botSwitch->GetBot(), 0);

    // Level: jump to the third level of the list.
    auto* level = row("Level")->getComponent<ConsoleSelector>();
    EXPECT_EQ(level->actionText->getText(), "Level - 1 (Tutorial1)");
    level->Previous();  // wraps to the last of the 26 level numbers, which the loop maps to Meadow2
    EXPECT_EQ(level->actionText->getText(), "Level - 26 (Meadow2)");
    level->Next();
    level->Next();
    level->Next();
    EXPECT_EQ(level->actionText->getText(), "Level - 3 (Meadow1)");
    level->Apply();
    EXPECT_EQ(model()->Level, 2);
    EXPECT_EQ(model()->State, Models::GameState::Loading);
    ASSERT_TRUE(runUntil(Models::GameState::StartMenu, 300));
    EXPECT_NE(world->sceneByBuildIndex(3), nullptr) << "the third level's scene is loaded";

    // The prototype UI kit's demo takes the game's place.
    frames(1);
    tap(centreOf(*row("Open UI kit demo")));
    for (int i = 0; i < 30 && world->activeScene()->path().find("ProtoUIDemo") == std::string::npos; ++i) frames(1);
    EXPECT_NE(world->activeScene()->path().find("ProtoUIDemo"), std::string::npos);
    frames(3);
    for (engine::Scene* s : world->loadedScenes()) EXPECT_EQ(s->path().find("Boot"), std::string::npos) << s->path();
}

TEST_F(ConsoleFixture, SelectorRowWrapsBothWaysAndAppliesOnlyARealChoice) {
    start(true);
    console()->Show();  // rows live in the open panel
    struct Case {
        std::vector<std::string> choices;
        std::vector<std::string> labels;  // after: (start), left, right, right
        int applied;                      // times actionExecuted is raised by one press of apply
    };
    const Case cases[] = {
        {{"a", "b", "c"}, {"Row - a", "Row - c", "Row - a", "Row - b"}, 1},
        {{"only"}, {"Row - only", "Row - only", "Row - only", "Row - only"}, 0},
        {{}, {"Row - ?", "Row - ?", "Row - ?", "Row - ?"}, 0},
    };
    for (const Case& c : cases) {
        engine::SceneObject* obj = engine::spawnTemplate(*world, console()->ConsoleSelector, &content().transform());
        ASSERT_NE(obj, nullptr);
        auto* sel = obj->getComponent<ConsoleSelector>();
        SelectorList<std::string> list;
        for (auto& s : c.choices) list.Add(s, s);
        sel->Set("Row");
        sel->SetValues(&list, 0);
        std::vector<engine::Value> got;
        sel->actionExecuted.add(nullptr, engine::HandlerKey{}, [&got](const engine::Value& v) { got.push_back(v); });
        frames(1);  // wires the buttons, or not
        std::vector<std::string> labels{sel->actionText->getText()};
        for (engine::Button* b : {sel->leftButton.get(), sel->rightButton.get(), sel->rightButton.get()}) {
            b->click();
            labels.push_back(sel->actionText->getText());
        }
        EXPECT_EQ(labels, c.labels) << c.choices.size() << " choices";
        sel->actionButton->click();
        EXPECT_EQ(static_cast<int>(got.size()), c.applied) << c.choices.size() << " choices";
        if (!got.empty()) {
            EXPECT_EQ(got[0], engine::Value(std::string("b")));
        }
    }
    // SetValues with -1 keeps the position it had.
    auto* sel = engine::spawnTemplate(*world, console()->ConsoleSelector, &content().transform())->getComponent<ConsoleSelector>();
    SelectorList<int32_t> nums;
    nums.Add("zero", 0);
    nums.Add("one", 1);
    sel->Set("N");
    sel->SetValues(&nums, 1);
    sel->SetValues(&nums, -1);
    EXPECT_EQ(sel->actionText->getText(), "N - one");
}

TEST_F(ConsoleFixture, RecordsThatCannotBeRowsAreSkippedWithOneLineEach) {
    start(true, [this] {
        world->findObject("GameController")->addComponent<BrokenCommands>();
        world->findObject("GameController")->addComponent<Greeter>();
    });
    // Found at the search: a method marked as a selector, a method with a parameter, a field.
    std::vector<std::string> atSearch = warnings;
    ASSERT_EQ(atSearch.size(), 3u);
    auto mentions = [](const std::vector<std::string>& lines, const std::string& what) {
        return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(what) != std::string::npos; });
    };
    EXPECT_EQ(mentions(atSearch, "BrokenCommands.Pick"), 1);
    EXPECT_EQ(mentions(atSearch, "BrokenCommands.Take"), 1);
    EXPECT_EQ(mentions(atSearch, "BrokenCommands.count"), 1);

    // The inherited marker counts, once, and calls the most derived method.
    auto* greeter = world->findFirst<Greeter>();
    int greets = 0;
    for (auto& r : console()->cache)
        if (r->Name == "Greet" && r->Owner.get() == greeter) ++greets;
    EXPECT_EQ(greets, 1);

    console()->Show();
    ASSERT_EQ(warnings.size(), 6u);
    EXPECT_EQ(mentions(warnings, "\"Count slider\" (BrokenCommands.Count) skipped: a slider's value must be a float"), 1);
    EXPECT_EQ(mentions(warnings, "\"Ratio selector\" (BrokenCommands.Ratio) skipped"), 1);
    EXPECT_EQ(mentions(warnings, "\"No list\" (BrokenCommands.Count2) skipped: its method 'NotAList' yields no selector list"), 1);
    int built = console()->RowCount();
    EXPECT_EQ(built, static_cast<int>(console()->cache.size()) - 3);
    tap(centreOf(*row("Greet")));
    EXPECT_EQ(greeter->greetings, 10);

    console()->Show();
    console()->Show();
    EXPECT_EQ(warnings.size(), 6u) << "rows are never built twice";
    EXPECT_EQ(console()->RowCount(), built);
}

TEST_F(ConsoleFixture, RowsFitThePhoneWidthAndScrollOnceTheyOverflow) {
    start(true);
    world->input().screenSize = {780, 1688};  // a 390 x 844 phone at two pixels per point
    world->input().safeArea = {0, 0, 94, 68};
    console()->Show();
    // More rows than the screen holds (as when more members are marked).
    for (int i = 0; i < 8; ++i) engine::spawnTemplate(*world, console()->ConsoleButton, &content().transform());
    frames(1);
    auto* list = console()->Rows->transform().parent()->object().getComponent<engine::ScrollList>();
    ASSERT_NE(list, nullptr);
    EXPECT_GT(list->maxScrollOffset(), 0);
    engine::Rect listRect = engine::uiFrameOf(list->object()).rect;
    EXPECT_LE(listRect.max.y, 1688 - 94) << "below the safe area's top inset";
    EXPECT_GE(listRect.min.y, 68);
    for (engine::SceneObject* r : rows()) {
        engine::UiFrame f = engine::uiFrameOf(*r);
        EXPECT_GE(f.rect.min.x, 0);
        EXPECT_LE(f.rect.max.x, 780);
        // At least 44 points tall (88 pixels here): a thumb's width.
        EXPECT_GE(f.rect.size().y, 88) << r->name();
    }
    engine::SceneObject* last = rows().back();
    EXPECT_LT(engine::uiFrameOf(*last).rect.max.y, listRect.min.y) << "the last row starts hidden below the list";
    list->setScrollOffset(list->maxScrollOffset());
    EXPECT_NEAR(engine::uiFrameOf(*last).rect.min.y, listRect.min.y + list->padding.bottom * engine::uiFrameOf(*last).scale, 0.5f);
}

TEST_F(ConsoleFixture, OpenPanelFitsEveryPortraitShapeInsideTheSafeArea) {
    start(true);
    console()->Show();
    struct Shape { engine::Vec2 size; engine::SafeArea insets; };
    const Shape shapes[] = {{{1080, 1920}, {}}, {{540, 960}, {}}, {{1440, 1920}, {}}, {{1536, 2048}, {}},
                            {{780, 1688}, {0, 0, 94, 68}}, {{1080, 2520}, {0, 0, 130, 100}}};
    for (const Shape& shape : shapes) {
        world->input().screenSize = shape.size;
        world->input().safeArea = shape.insets;
        frames(1);
        ui.updateLayout(*world);
        engine::Rect safe{{shape.insets.left, shape.insets.bottom},
                          {shape.size.x - shape.insets.right, shape.size.y - shape.insets.top}};
        engine::Rect list = console()->Rows->transform().parent()->object().getComponent<engine::RectLayout>()->screenRect();
        std::string at = std::to_string(int(shape.size.x)) + "x" + std::to_string(int(shape.size.y));
        int checked = 0;
        std::vector<engine::Component*> parts;
        canvasObject().getComponentsInChildren<engine::Component>(parts);
        for (engine::Component* c : parts) {
            auto* layout = c->getComponent<engine::RectLayout>();
            bool visual = dynamic_cast<engine::Image*>(c) || dynamic_cast<engine::Label*>(c);
            if (!visual || !layout || c->object().name() == "Backdrop") continue;
            engine::Rect r = layout->screenRect();
            // Rows scrolled out of the list are clipped away: only what shows must fit.
            if (r.min.y >= list.max.y || r.max.y <= list.min.y) continue;
            const float slack = 1.0f;
            EXPECT_TRUE(r.min.x >= safe.min.x - slack && r.min.y >= safe.min.y - slack && r.max.x <= safe.max.x + slack &&
                        r.max.y <= safe.max.y + slack)
                << c->object().path() << " at " << at;
            ++checked;
        }
        EXPECT_GT(checked, 20) << at;
        for (auto* b : world->findAll<engine::Button>()) {
            if (!b->object().activeInTree() || b->getComponentInParent<engine::Canvas>() != console()->ConsoleCanvas.get()) continue;
            engine::Rect r = b->getComponent<engine::RectLayout>()->screenRect();
            EXPECT_GE(std::min(r.size().x, r.size().y), std::min(shape.size.x, shape.size.y) / 12) << b->object().path() << " at " << at;
        }
    }
}
