/*
 * Boots scene 0 of the source tree's asset folder in a World that moves only when a test steps it.
 * SetUp prepares storage and types but builds no world, so a test calls boot() or toStartMenu()
 * before any helper that reads the world. From there it drives the game with pointer input or by
 * forcing model states, and reads the outcome from the live objects or the captured trace. The
 * tween and UI systems belong to the fixture; the world is handed their addresses.
 */
#pragma once
// The shipped boot scene with the UI and tween modules running, on a fresh storage folder:
// the screens as the player meets them.
#include <memory>
#include <string>
#include <vector>

#include "../flow/flow_test_support.h"
#include "flow/GameController.h"
#include "flow/Singleton.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UiSystem.h"
#include "screens/ZorazView.h"

namespace app {
void registerGameTypes();
}

namespace screenstest {

struct BootFixture : flowtest::StorageFixture {
    std::unique_ptr<engine::World> world;
    engine::UiSystem ui;
    engine::Tweens tweens;

    void SetUp() override {
        StorageFixture::SetUp();
        engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
        app::registerGameTypes();
    }
    void TearDown() override {
        // The world goes first, while the assets and singletons its objects may refer to still
        // exist.
        world.reset();
        engine::Assets::clear();
        Kernel::resetSingletons();
        engine::Storage::setDataFolder("assets");
        StorageFixture::TearDown();
    }
    void boot() {
        // Repeats the teardown order, so a test may boot twice; the storage folder is left as it
        // is.
        world.reset();
        engine::Assets::clear();
        Kernel::resetSingletons();
        world = std::make_unique<engine::World>();
        world->addSystem(&tweens);
        world->addSystem(&ui);
        // Set before the scene loads; tap() points are pixels of this size.
        world->input().screenSize = {1080, 1920};
        ASSERT_TRUE(engine::installSceneData(*world));
        ASSERT_NE(world->loadScene(0), nullptr);
        ASSERT_NE(controller(), nullptr);
    }
    void toStartMenu() {
        boot();
        ASSERT_TRUE(runUntil(Models::GameState::StartMenu));
        // Drops the boot's records, so a test sees only what happens after the menu is reached.
        engine::Trace::clearCaptured();
    }
    Controllers::GameController* controller() const { return world->findFirst<Controllers::GameController>(); }
    Models::GameModel* model() const { return controller()->gameModel.get(); }
    template <typename T>
    T* screen() const {
        return world->findFirst<T>(true);
    }
    void frames(int n, float dt = 1 / 60.f) {
        for (int i = 0; i < n; ++i) world->step(dt);
    }
    bool runUntil(Models::GameState s, int maxFrames = 120) {
        // The state is checked before each step, so a state already reached costs no frame. The
        // default limit of 120 frames is two seconds of game time.
        for (int i = 0; i < maxFrames && model()->State != s; ++i) world->step(1 / 60.f);
        return model()->State == s;
    }
    // Assigns a state the way the model's operations do: the field, then the event.
    void enter(Models::GameState s) {
        // The field comes first, so listeners that read State during the event see the new value.
        model()->State = s;
        model()->StateChangedEvent.raise();
    }
    // Pointer press and release at a point in pixels (origin bottom-left), one frame each.
    void tap(engine::Vec2 p) {
        auto& in = world->input();
        in.pointerPosition = p;
        in.pointerPressed = in.pointerHeld = true;
        world->step(1 / 60.f);
        in.pointerPressed = in.pointerHeld = false;
        in.pointerReleased = true;
        world->step(1 / 60.f);
        // Cleared by hand, or the next step would see a second release.
        in.pointerReleased = false;
    }
    // The centre of an element on the screen.
    static engine::Vec2 centreOf(const engine::SceneObject& o) {
        return engine::uiFrameOf(o).map(engine::uiFrameOf(o).rect.center());
    }
    engine::SceneObject& object(const std::string& path) const {
        engine::SceneObject* root = world->findObject("Canvas");
        EXPECT_NE(root, nullptr);
        engine::Transform* t = root->transform().find(path);
        EXPECT_NE(t, nullptr) << path;
        return t->object();
    }
    // "view" records, as "Name=true".
    static std::vector<std::string> viewRecords() {
        std::vector<std::string> out;
        for (auto& line : records("view")) {
            // The marker "name":" is 8 characters long, hence n + 8; the name runs to the next
            // quote.
            auto n = line.find("\"name\":\"");
            auto e = line.find('"', n + 8);
            std::string name = line.substr(n + 8, e - n - 8);
            out.push_back(name + (line.find("\"visible\":true") != std::string::npos ? "=true" : "=false"));
        }
        return out;
    }
};

} // namespace screenstest
