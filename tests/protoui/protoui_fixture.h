/*
 * Gives each test a fresh world with an empty scene, a 1080 x 1920 screen, the tween and UI
 * systems and a camera. SetUp builds all of this but leaves kit null; a test calls spawnKit first,
 * and only then can part look up the kit's components. The frames and seconds helpers advance the
 * world in fixed steps, so results do not depend on real time. Data folder, log sink and trace
 * capture are shared by the whole process, so TearDown sets them again for the next test.
 */
#pragma once
// The kit's template spawned into a small world with the UI and tween modules and a camera:
// the kit as a developer drops it into a scene.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/render/Camera.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UiSystem.h"
#include "protoui/ProtoUIManager.h"

namespace app {
void registerGameTypes();
}

namespace protouitest {

using namespace QuorvelProtoUI::Core;

struct KitFixture : ::testing::Test {
    std::unique_ptr<engine::World> world;
    // The world is handed the addresses of ui and tweens, so both must outlive it. Members are
    // destroyed in reverse order, which would end these two first; that is why TearDown resets the
    // world explicitly.
    engine::UiSystem ui;
    engine::Tweens tweens;
    std::vector<std::string> errors;
    engine::SceneObject* camera = nullptr;
    ProtoUIManager* kit = nullptr;

    void SetUp() override {
        engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
        app::registerGameTypes();
        engine::Log::setConsoleEnabled(false);
        // The sink captures this fixture, so it must be replaced before the fixture goes away.
        engine::Log::setSink([this](engine::LogLevel l, const std::string& m) {
            if (l == engine::LogLevel::Error) errors.push_back(m);
        });
        engine::Trace::captureInMemory(true);
        engine::Trace::clearCaptured();
        world = std::make_unique<engine::World>();
        world->addSystem(&tweens);
        world->addSystem(&ui);
        world->input().screenSize = {1080, 1920};
        world->setBuildList({"scenes/KitTest.scene.json"});
        // The builder reports success without adding anything, so loadScene(0) gives an empty
        // scene under the listed name.
        world->setSceneBuilder([](engine::World&, engine::Scene&) { return true; });
        world->loadScene(0);
        camera = &world->createObject("Camera");
        camera->addComponent<engine::Camera>();
        camera->transform().setLocalPosition({0, 2, -10});
    }
    void TearDown() override {
        world.reset();
        engine::Assets::clear();
        engine::Trace::captureInMemory(false);
        engine::Trace::clearCaptured();
        engine::Log::setSink({});
        engine::Log::setConsoleEnabled(true);
        engine::Storage::setDataFolder("assets");
    }
    void spawnKit() {
        engine::SceneObject* root = engine::spawnTemplate(*world, engine::TemplateRef{ProtoUIManager::kTemplatePath});
        ASSERT_NE(root, nullptr);
        kit = root->getComponent<ProtoUIManager>();
        ASSERT_NE(kit, nullptr);
    }
    void frames(int n, float dt = 1 / 60.f) {
        for (int i = 0; i < n; ++i) world->step(dt);
    }
    // Rounds to the nearest whole number of frames: 0.5 s at 1/60 s gives 30.
    void seconds(float s, float dt = 1 / 60.f) { frames(static_cast<int>(s / dt + 0.5f), dt); }
    template <typename T>
    T* part() const {
        return kit->object().getComponentInChildren<T>(true);
    }
    // "view" records as "Name=true".
    static std::vector<std::string> views() {
        // The 8 is the length of the "name":" key with its opening quote, so the name runs from n
        // + 8 up to the next quote. A record with name Slide and visible true becomes
        // "Slide=true".
        std::vector<std::string> out;
        for (auto& line : engine::Trace::captured()) {
            if (line.find("\"ev\":\"view\"") == std::string::npos) continue;
            auto n = line.find("\"name\":\"");
            auto e = line.find('"', n + 8);
            out.push_back(line.substr(n + 8, e - n - 8) + (line.find("\"visible\":true") != std::string::npos ? "=true" : "=false"));
        }
        return out;
    }
};

} // namespace protouitest
