// The screen contract on the shipped boot scene: which screens each game state shows, the
// creation step, repeated shows, visibility under inactive parents, hiding everything, and
// the "view" trace records.
#include <map>
#include <set>

#include "platform/reflect/registry.h"
#include "screens/CoinCounterView.h"
#include "screens/LoadingView.h"
#include "screens/StartView.h"
#include "screens/WorldProgressBarView.h"
#include "screens/ZorazProgressBar.h"
#include "screens/ZorazUI.h"
#include "screens_fixture.h"

namespace {

using Models::GameState;
using screenstest::BootFixture;

// A screen that counts its hook calls.
class CountingView : public Kernel::ZorazView {
    ENGINE_REFLECT(CountingView)
public:
    int shows = 0, hides = 0;
    bool modelSetAtFirstHide = true;
    bool sawFirstHide = false;

protected:
    void OnShow() override { ++shows; }
    void OnHide() override {
        if (!sawFirstHide) modelSetAtFirstHide = GameModel != nullptr;
        sawFirstHide = true;
        ++hides;
    }
};
void CountingView::reflect(engine::TypeBuilder<CountingView>& t) { t.base<Kernel::ZorazView>(); }

struct Screens : BootFixture {
    // Every screen of the boot scene by type name.
    std::map<std::string, Kernel::ZorazView*> all() const {
        std::map<std::string, Kernel::ZorazView*> out;
        for (auto* v : world->findAll<Kernel::ZorazView>(true)) out[std::string(v->typeName())] = v;
        return out;
    }
    std::set<std::string> visible() const {
        std::set<std::string> out;
        for (auto& [name, v] : all())
            if (v->IsVisible()) out.insert(name);
        return out;
    }
    // A screen object "name" with one child "Content" under the canvas; the component is
    // added inside a build scope so its fields are set before its creation step.
    template <typename T>
    T& addScreen(const std::string& name, bool hideOnCreate, engine::Transform* parent = nullptr) {
        engine::Transform* canvas = &world->findObject("Canvas")->transform();
        world->beginBuild();
        auto& o = world->createObject(name, parent ? parent : canvas);
        world->createObject("Content", &o.transform());
        auto& v = o.addComponent<T>();
        v.HideOnCreate = hideOnCreate;
        world->endBuild();
        return v;
    }
};

TEST_F(Screens, EveryStateShowsExactlyItsScreens) {
    toStartMenu();
    const std::set<std::string> none;
    struct Case {
        GameState state;
        int level;
        std::set<std::string> shown;
    };
    const std::vector<Case> cases = {
        {GameState::Loading, 0, {"LoadingView"}},
        {GameState::StartMenu, 0, {"StartView"}},
        // The world bar appears once Level is above NumTutorialLevels (1 in the shipped scene:
        // levels 0 and 1 are the tutorials).
        {GameState::StartMenu, 1, {"StartView"}},
        {GameState::StartMenu, 2, {"StartView", "WorldProgressBarView"}},
        {GameState::TutorialStep1Started, 1, none},
        {GameState::TutorialStep1Completed, 1, none},
        {GameState::TutorialStep1Failed, 1, none},
        {GameState::TutorialStep2Started, 1, none},
        {GameState::TutorialStep2Completed, 1, none},
        {GameState::TutorialStep2Failed, 1, none},
        {GameState::Game, 1, {"ZorazProgressBar", "CoinCounterView"}},
        {GameState::LevelCompleted, 1, {}},
        {GameState::LevelFailed, 1, {}},
        {GameState::ItemUnlocked, 1, {}},
        {GameState::Advertisement, 1, none},
        {GameState::Shop, 1, {"CoinCounterView"}},
        {GameState::Unknown, 1, none},
    };
    // The result and shop screens join the table once they are part of the boot scene.
    const std::map<GameState, std::string> laterScreens = {{GameState::LevelCompleted, "VictoryView"},
                                                           {GameState::LevelFailed, "LoseView"},
                                                           {GameState::ItemUnlocked, "UnlockView"},
                                                           {GameState::Shop, "ShopView"}};
    auto screens = all();
    for (auto c : cases) {
        if (auto it = laterScreens.find(c.state); it != laterScreens.end() && screens.count(it->second))
            c.shown.insert(it->second);
        model()->Level = c.level;
        // Start from the opposite of each screen's expected visibility where possible, so a
        // screen that ignores the event cannot pass by accident.
        for (auto& [name, v] : screens) c.shown.count(name) ? v->Hide() : v->Show();
        enter(c.state);
        EXPECT_EQ(visible(), c.shown) << "state " << static_cast<int>(c.state) << ", level " << c.level;
    }
}

TEST_F(Screens, EnteringTheRunResetsTheBarBeforeItShows) {
    toStartMenu();
    auto* bar = screen<ZorazProgressBar>();
    bar->SetValueNow(0.8f);
    controller()->BeginGame();
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_FLOAT_EQ(bar->value(), 0.0f);
}

TEST_F(Screens, BootHidesEveryScreenThenFollowsTheState) {
    boot();
    // Creation hid every screen; nothing is visible before the first state change.
    EXPECT_TRUE(visible().empty());
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    EXPECT_EQ(visible(), (std::set<std::string>{"StartView"}));
    // The loading screen subscribed at creation, so it saw the very first state change.
    auto v = viewRecords();
    auto at = std::find(v.begin(), v.end(), "LoadingView=true");
    ASSERT_NE(at, v.end());
    EXPECT_NE(std::find(at, v.end(), "LoadingView=false"), v.end());
    EXPECT_EQ(v.back(), "StartView=true");
    EXPECT_EQ(engine::Log::errorCount(), 0);
}

TEST_F(Screens, AScreenNotHiddenOnCreateStaysUntilAStateOutsideItsSet) {
    toStartMenu();
    engine::Registry::instance().add<CountingView>();
    auto& kept = addScreen<Views::LoadingView>("KeptLoading", false);
    auto& hidden = addScreen<CountingView>("Counting", true);
    EXPECT_TRUE(kept.IsVisible());
    EXPECT_FALSE(hidden.IsVisible());
    // The creation-time hide ran through the hook, before the model was looked up.
    EXPECT_EQ(hidden.hides, 1);
    EXPECT_FALSE(hidden.modelSetAtFirstHide);
    enter(GameState::Loading);
    EXPECT_TRUE(kept.IsVisible());
    enter(GameState::StartMenu);
    EXPECT_FALSE(kept.IsVisible());
}

TEST_F(Screens, ShowAndHideRunTheirHooksEveryTimeButTraceOnlyChanges) {
    toStartMenu();
    engine::Registry::instance().add<CountingView>();
    auto& v = addScreen<CountingView>("Counting", true);
    engine::Trace::clearCaptured();
    v.Show();
    v.Show();
    v.Hide();
    v.Hide();
    EXPECT_EQ(v.shows, 2);
    EXPECT_EQ(v.hides, 3);  // one on creation
    EXPECT_EQ(viewRecords(), (std::vector<std::string>{"CountingView=true", "CountingView=false"}));

    // The model raises the event on every assignment: the start menu's OnShow runs again
    // and picks up a level change made in between.
    auto* start = screen<Views::StartView>();
    auto& shop = start->ShopButton->object();
    EXPECT_FALSE(shop.ownActive());
    model()->Level = 1;
    model()->StartMenu();
    EXPECT_TRUE(shop.ownActive());
}

TEST_F(Screens, VisibilityNeedsEveryParentActive) {
    toStartMenu();
    engine::Registry::instance().add<CountingView>();
    auto& outer = world->createObject("Outer", &world->findObject("Canvas")->transform());
    auto& v = addScreen<CountingView>("Counting", false, &outer.transform());
    EXPECT_TRUE(v.IsVisible());
    outer.setActive(false);
    EXPECT_TRUE(v.View->ownActive());
    EXPECT_FALSE(v.IsVisible());
    // Shown while the parent is off: the View's own flag is set, the screen still unseen.
    v.Show();
    EXPECT_FALSE(v.IsVisible());
    outer.setActive(true);
    EXPECT_TRUE(v.IsVisible());
}

TEST_F(Screens, HideAllViewsLeavesScreensOnInactiveObjectsAlone) {
    toStartMenu();
    engine::Registry::instance().add<CountingView>();
    auto& outer = world->createObject("Outer", &world->findObject("Canvas")->transform());
    auto& parked = addScreen<CountingView>("Parked", false, &outer.transform());
    auto& live = addScreen<CountingView>("Live", false);
    outer.setActive(false);
    auto* start = screen<Views::StartView>();
    ASSERT_TRUE(start->IsVisible());

    world->findFirst<Kernel::ZorazUI>()->HideAllViews();
    EXPECT_FALSE(start->IsVisible());
    EXPECT_FALSE(live.IsVisible());
    EXPECT_TRUE(parked.View->ownActive());
    EXPECT_EQ(parked.hides, 0);
}

TEST_F(Screens, DestroyedScreensLeaveTheModelsEvents) {
    toStartMenu();
    size_t before = model()->StateChangedEvent.count();
    auto* coins = screen<CoinCounterView>();
    size_t moneyBefore = model()->MoneyChangedEvent.count();
    world->destroy(coins->object());
    frames(1);
    EXPECT_EQ(model()->StateChangedEvent.count(), before - 1);
    EXPECT_EQ(model()->MoneyChangedEvent.count(), moneyBefore - 1);
    enter(GameState::Game);  // no one calls into the destroyed screen
    EXPECT_EQ(engine::Log::errorCount(), 0);
}

} // namespace
