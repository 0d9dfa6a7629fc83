// The pause panel of a run, and how the settings, consent and pause panels sit on phone
// screens: opened by their real buttons, inside the safe area, with buttons a finger can hit.
#include "gameplay/Player.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "screens/ConsentView.h"
#include "screens/PauseView.h"
#include "screens/SettingsView.h"
#include "screens_fixture.h"

namespace {

using Models::GameState;

// Finds panels by the name of their root object plus a path below it, and opens or leaves them
// with taps at the centre of their buttons, so the tests also cover the way from pointer to
// button.
struct PlayerPanels : screenstest::BootFixture {
    Views::PauseView* pause() const { return screen<Views::PauseView>(); }
    float playerZ() const { return world->findFirst<Player>()->transform().position().z; }
    engine::SceneObject& panelObject(const std::string& root, const std::string& path) const {
        engine::SceneObject* r = world->findObject(root);
        EXPECT_NE(r, nullptr) << root;
        engine::Transform* t = r->transform().find(path);
        EXPECT_NE(t, nullptr) << root << "/" << path;
        return t->object();
    }
    // The layout is refreshed first because the tap position comes from the button's rectangle,
    // which may be out of date after a state or screen size change.
    void press(const std::string& root, const std::string& path) {
        ui.updateLayout(*world);
        tap(centreOf(panelObject(root, path)));
    }
    // Goes through the start menu each time, so it can be called again after an earlier run. The
    // 20 frames let the player move off before a test takes its position.
    void toRun() {
        toStartMenu();
        tap({540, 672});  // the start area
        ASSERT_EQ(model()->State, GameState::Game);
        frames(20);
    }
};

// Compares position and game time with exact equality: in a paused run neither may change at all,
// not even by a rounding error.
TEST_F(PlayerPanels, FocusLossDuringARunPausesItUntilThePlayerResumes) {
    toRun();
    ASSERT_TRUE(panelObject("Pause", "PauseButton").activeInTree());
    const float z0 = playerZ();
    const double t0 = world->time().time;
    world->notifyFocus(false);
    frames(30);
    EXPECT_TRUE(pause()->IsPaused());
    EXPECT_TRUE(pause()->IsVisible());
    EXPECT_FALSE(panelObject("Pause", "PauseButton").activeInTree());
    EXPECT_EQ(playerZ(), z0);
    EXPECT_EQ(world->time().time, t0);
    // Back in focus the front-end restarts the time; the pause holds on.
    world->timeSettings().timeScale = 1;
    // The time scale was just set to 1 from outside, so this checks that the pause does not rest
    // on that value alone: 30 more frames must still leave player and clock where they were.
    world->notifyFocus(true);
    frames(30);
    EXPECT_TRUE(pause()->IsPaused());
    EXPECT_EQ(playerZ(), z0);
    EXPECT_EQ(world->time().time, t0);

    // The button has to react although game time stands still, so taps must not depend on the game
    // clock.
    press("Pause", "View/Panel/Resume");
    EXPECT_FALSE(pause()->IsPaused());
    EXPECT_FALSE(pause()->IsVisible());
    frames(10);
    EXPECT_GT(playerZ(), z0);
    EXPECT_GT(world->time().time, t0);
    EXPECT_EQ(model()->State, GameState::Game);
}

// Losing focus in the start menu must neither open the panel nor bring up the pause button, which
// belongs to a run.
TEST_F(PlayerPanels, FocusLossOutsideARunPausesNothing) {
    toStartMenu();
    world->notifyFocus(false);
    frames(2);
    EXPECT_FALSE(pause()->IsPaused());
    EXPECT_FALSE(pause()->IsVisible());
    EXPECT_FALSE(panelObject("Pause", "PauseButton").activeInTree());
}

// Each way out must end the pause and set the time scale back to 1. The cases share one world, so
// each also shows that a new run can start after the one before.
TEST_F(PlayerPanels, ThePauseButtonAndEachWayOut) {
    struct Case {
        const char* button;
        GameState after;
        int levelChange;
    };
    for (Case c : {Case{"View/Panel/Resume", GameState::Game, 0}, Case{"View/Panel/Restart", GameState::Game, 0},
                   Case{"View/Panel/Home", GameState::StartMenu, 0}}) {
        SCOPED_TRACE(c.button);
        toRun();
        const int level = model()->Level;
        // Taken after the first frames of the run, so a restarted player, seen a few frames after
        // the restart, must be behind it.
        const float z0 = playerZ();
        press("Pause", "PauseButton");
        ASSERT_TRUE(pause()->IsPaused());
        press("Pause", c.button);
        EXPECT_FALSE(pause()->IsPaused());
        EXPECT_EQ(world->time().timeScale, 1.0f);
        // Waits up to 200 frames for a state change that takes time, such as the way home. If the
        // state already matches, no frame is spent here.
        for (int i = 0; i < 200 && model()->State != c.after; ++i) frames(1);
        frames(5);
        EXPECT_EQ(model()->State, c.after);
        EXPECT_EQ(model()->Level, level + c.levelChange);
        if (std::string(c.button) == "View/Panel/Restart") {
            EXPECT_LT(playerZ(), z0) << "the run starts over";
        }
    }
}

// Opens each panel at each shape and checks its pictures and texts against the safe area and its
// buttons against a minimum size.
TEST_F(PlayerPanels, EveryOpenPanelFitsPhoneShapesInsideTheSafeArea) {
    struct Shape {
        engine::Vec2 size;
        engine::SafeArea insets;
    };
    const Shape shapes[] = {
        {{540, 960}, {}},                        // the desktop window
        {{1080, 1920}, {}},
        {{1080, 2340}, {0, 0, 110, 70}},          // a notch and a home bar
        {{1170, 2532}, {0, 0, 141, 102}},
        {{720, 1680}, {0, 0, 80, 40}},
        {{1536, 2048}, {}},                      // a tablet
    };
    struct Panel {
        const char* root;
        std::function<void()> open;
    };
    toStartMenu();
    const std::vector<Panel> panels = {
        {"Consent", [&] { screen<Views::ConsentView>()->Show(); }},
        {"Settings", [&] { press("Settings", "Gear"); }},
        {"Pause", [&] {
             enter(GameState::Game);
             press("Pause", "PauseButton");
         }},
    };
    for (const Shape& shape : shapes) {
        world->input().screenSize = shape.size;
        world->input().safeArea = shape.insets;
        // The y axis points up, so the bottom inset raises the lower edge and the top inset lowers
        // the upper one. At a height of 2340 with insets of 110 at the top and 70 at the bottom,
        // the safe area runs from 70 to 2230.
        const engine::Rect safe{{shape.insets.left, shape.insets.bottom},
                                {shape.size.x - shape.insets.right, shape.size.y - shape.insets.top}};
        for (const Panel& p : panels) {
            SCOPED_TRACE(std::string(p.root) + " at " + std::to_string(int(shape.size.x)) + "x" +
                         std::to_string(int(shape.size.y)));
            // Every panel starts from the start menu, since opening the pause panel leaves the
            // game in a run.
            enter(GameState::StartMenu);
            frames(1);
            p.open();
            ui.updateLayout(*world);
            // Relies on the view being the last component on the panel's root object; if another
            // one is added after it, the cast gives null and the test stops here.
            auto* view = dynamic_cast<Kernel::ZorazView*>(
                world->findObject(p.root)->components().back().get());
            ASSERT_NE(view, nullptr);
            ASSERT_TRUE(view->IsVisible());
            int buttons = 0;
            world->forEachComponent(false, [&](engine::Component* c) {
                // Keeps to the tree of the panel under test; other screens may be showing at the
                // same time.
                if (&c->transform().root()->object() != world->findObject(p.root)) return true;
                auto* r = c->object().getComponent<engine::RectLayout>();
                if (!r) return true;
                const engine::Rect s = r->screenRect();
                if (dynamic_cast<engine::Image*>(c) || dynamic_cast<engine::Label*>(c)) {
                    // One pixel of slack absorbs rounding in the layout.
                    EXPECT_TRUE(s.min.x >= safe.min.x - 1 && s.min.y >= safe.min.y - 1 && s.max.x <= safe.max.x + 1 &&
                                s.max.y <= safe.max.y + 1)
                        << c->object().path() << ": [" << s.min.x << "," << s.min.y << " .. " << s.max.x << ","
                        << s.max.y << "]";
                }
                // Only buttons with a mostly opaque picture and less than 90% of the screen width
                // count, so a faint or screen-wide tap area cannot stand in for a real button. At
                // a width of 1080 the limit is 972, and the smallest side allowed below is 1080 /
                // 12 = 90.
                if (dynamic_cast<engine::Button*>(c) && c->object().getComponent<engine::Image>()->color.a > 0.5f &&
                    s.size().x < shape.size.x * 0.9f) {
                    ++buttons;
                    // At least about 7 mm on a phone: 1/12 of the shorter screen side.
                    EXPECT_GE(std::min(s.size().x, s.size().y), std::min(shape.size.x, shape.size.y) / 12)
                        << c->object().path();
                }
                return true;
            });
            // Without this, a panel whose buttons were all filtered out would pass the size check
            // unseen.
            EXPECT_GE(buttons, 2);
            view->Hide();
            // Ends a pause still in force after hiding, so stopped time does not carry over into
            // the next panel or shape.
            if (pause()->IsPaused()) pause()->Resume();
        }
    }
}

} // namespace
