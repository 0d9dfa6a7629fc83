#pragma once
// Boots the shipped boot scene in a test world with the ad network and the analytics service
// in its frame loop, on a simulated local clock, the way the headless front-end does.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../flow/flow_test_support.h"
#include "flow/Singleton.h"
#include "platform/adnet/ad_network.h"
#include "platform/analytics_service/analytics_service.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/json/json.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"

namespace app {
void registerGameTypes();
}

namespace gametest {

struct GameBoot : flowtest::StorageFixture {
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::SimulatedClock> clock;

    void SetUp() override {
        StorageFixture::SetUp();
        engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
        app::registerGameTypes();
        clock = std::make_unique<engine::SimulatedClock>(engine::Clock::ticksFromDate(2026, 1, 1, 12, 0, 0));
        engine::Clock::setSource([c = clock.get()] { return c->ticks(); });
        engine::AdNetwork::shared().reset();
        engine::AnalyticsService::shared().shutdown();
        engine::AnalyticsService::shared().configure({});
    }
    void TearDown() override {
        world.reset();
        engine::Assets::clear();
        Kernel::resetSingletons();
        engine::AdNetwork::shared().reset();
        engine::AnalyticsService::shared().shutdown();
        engine::Clock::useSystemTime();
        engine::Storage::setDataFolder("assets");
        StorageFixture::TearDown();
    }
    // A fresh run on the same storage folder; `configure` sees the boot scene before anything
    // in it is created.
    void boot(const std::function<void(engine::World&)>& configure = {}) {
        if (world && !world->quitRequested()) world->notifyQuit();  // the end of the earlier run
        world.reset();
        engine::Assets::clear();
        Kernel::resetSingletons();
        engine::AdNetwork::shared().reset();
        engine::AnalyticsService::shared().shutdown();
        world = std::make_unique<engine::World>();
        world->addSystem(&engine::AdNetwork::shared());
        world->addSystem(&engine::AnalyticsService::shared());
        ASSERT_TRUE(engine::installSceneData(*world));
        world->beginBuild();
        ASSERT_NE(world->loadScene(0), nullptr);
        if (configure) configure(*world);
        world->endBuild();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) {
            world->step(1.0f / 60.0f);
            clock->advanceSeconds(1.0 / 60.0);
        }
    }
    template <typename T>
    T* find() const {
        return world->findFirst<T>(true);
    }
    // The analytics trace records as "kind name[=value]" (progression: "Start Level 0").
    static std::vector<std::string> events() {
        std::vector<std::string> out;
        for (auto& line : records("analytics")) {
            auto j = engine::parseJson(line).value;
            std::string e = j.contains("status") ? j["status"].get<std::string>() + " " : std::string();
            e += j.value("name", std::string());
            if (j.contains("value")) e += "=" + engine::writeJson(j["value"]);
            out.push_back(e);
        }
        return out;
    }
    static double valueOf(const std::string& name) {
        for (auto& line : records("analytics")) {
            auto j = engine::parseJson(line).value;
            if (j.value("name", std::string()) == name && j.contains("value")) return j["value"].get<double>();
        }
        return -1;
    }
};

} // namespace gametest
