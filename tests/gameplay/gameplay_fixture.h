#pragma once
// A headless world with physics and one open scene, for the gameplay tests: objects are built
// in code, input is written straight into the world's input state, frames are 1/60 s.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../flow/flow_test_support.h"
#include "flow/GameController.h"
#include "flow/Singleton.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"

namespace app {
void registerGameTypes();
}

namespace gameplaytest {

struct World : flowtest::StorageFixture {
    std::unique_ptr<engine::World> world;
    engine::PhysicsSystem physics;

    void SetUp() override {
        StorageFixture::SetUp();
        app::registerGameTypes();
        world = std::make_unique<engine::World>();
        world->addSystem(&physics);
        world->input().screenSize = {1000, 2000};
        world->setBuildList({"scenes/Test.scene.json"});
        world->setSceneBuilder([](engine::World&, engine::Scene&) { return true; });
        world->loadScene(0);
    }
    void TearDown() override {
        world.reset();
        engine::Assets::clear();
        Kernel::resetSingletons();
        engine::Storage::setDataFolder("assets");
        StorageFixture::TearDown();
    }
    engine::SceneObject& make(const std::string& name, engine::SceneObject* parent = nullptr) {
        return world->createObject(name, parent ? &parent->transform() : nullptr);
    }
    // One frame; the pointer flags that last one frame are cleared afterwards, as a front-end does.
    void frame() {
        world->step(1 / 60.f);
        auto& in = world->input();
        in.pointerPressed = in.pointerReleased = false;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // Pointer at a normalised y (-1 bottom .. 1 top), as InputEx reads it.
    void pointerAt(float ny) { world->input().pointerPosition = {500, (ny / 2 + 0.5f) * 2000}; }
    void press(float ny) {
        pointerAt(ny);
        world->input().pointerPressed = world->input().pointerHeld = true;
    }
    void release() {
        world->input().pointerHeld = false;
        world->input().pointerReleased = true;
    }
    // A game controller with its own model, moved into state Game.
    Models::GameModel model;
    Controllers::GameController* controller = nullptr;
    void makeController() {
        model.assetName = "GameModel";
        auto& gc = make("GameController").addComponent<Controllers::GameController>();
        gc.gameModel.ptr = &model;
        controller = &gc;
        engine::Log::setConsoleEnabled(false);
        frame();  // LoadGame finds no loader (logged): the model waits in Loading
        model.BeginGame();
    }
    // A template file under a fresh data folder (paths are unique per test name).
    std::string writeTemplate(const std::string& name, const std::string& json) {
        engine::Storage::setDataFolder(dir);
        write(name, json);
        return name;
    }
};

} // namespace gameplaytest
