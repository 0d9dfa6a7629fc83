#pragma once
// A world with the UI and tween systems installed and a canvas at the root, for the UI tests.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/storage.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/ui_types.h"

namespace uitest {

struct UiFixture : ::testing::Test {
    void SetUp() override {
        engine::registerUiTypes();
        engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
        engine::Log::resetCounts();
        engine::Log::setConsoleEnabled(false);
        world.setBuildList({"scenes/Test.scene.json"});
        world.setSceneBuilder([](engine::World&, engine::Scene&) { return true; });
        world.loadScene(0);
        world.addSystem(&ui);
        world.addSystem(&tweens);
        canvasObj = &world.createObject("Canvas");
        canvas = &canvasObj->addComponent<engine::Canvas>();
    }
    void TearDown() override { engine::Log::setConsoleEnabled(true); }

    void setScreen(engine::Vec2 size, engine::SafeArea insets = {}) {
        world.input().screenSize = size;
        world.input().safeArea = insets;
    }

    // An element under `parent` (the canvas when null) with a fixed-size layout rectangle
    // placed with its bottom-left corner at `pos` (canvas units from the parent's
    // bottom-left corner).
    engine::RectLayout& element(const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                                engine::SceneObject* parent = nullptr) {
        auto& o = world.createObject(name, &(parent ? parent : canvasObj)->transform());
        auto& r = o.addComponent<engine::RectLayout>();
        r.anchorMin = r.anchorMax = {0, 0};
        r.pivot = {0, 0};
        r.anchoredPosition = pos;
        r.sizeOffset = size;
        return r;
    }

    // One frame with the pointer at `p`: pressed / held / released as given.
    void pointer(engine::Vec2 p, bool pressed, bool held, bool released) {
        auto& in = world.input();
        in.pointerPosition = p;
        in.pointerPressed = pressed;
        in.pointerHeld = held;
        in.pointerReleased = released;
        world.step(1.0f / 60);
        in.pointerPressed = in.pointerReleased = false;
    }
    void tap(engine::Vec2 p) {
        pointer(p, true, true, false);
        pointer(p, false, false, true);
    }

    engine::World world;
    engine::UiSystem ui;
    engine::Tweens tweens;
    engine::SceneObject* canvasObj = nullptr;
    engine::Canvas* canvas = nullptr;
};

} // namespace uitest
