// The frame that loads a level, without the rest of its frame: the level's objects built there
// from the file read ahead (what the game did before levels were built ahead), or built ahead
// over earlier frames and only handed to the world. Both wake the level's components.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "app/game_hooks.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/null_renderer.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"
#include "platform/ui/UiSystem.h"

namespace {

void BM_LoadLevel(benchmark::State& state) {
    const bool ahead = state.range(0) == 1;
    app::registerGameTypes();
    engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
    const std::string level = "scenes/Canyon8.scene.json";
    size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>();
        engine::PhysicsSystem physics;
        engine::NullRenderer renderer{540, 960};
        engine::UiSystem ui;
        world->addSystem(&physics);
        world->addSystem(&ui);
        world->addSystem(&renderer);
        engine::Random::seed(7);
        if (!engine::installSceneData(*world)) {
            state.SkipWithError("build.json cannot be read");
            break;
        }
        const int ix = world->buildIndexOf(level);
        engine::readSceneAhead(level);
        engine::finishReadsAhead();
        if (ahead) engine::finishBuildsAhead(*world);
        state.ResumeTiming();
        engine::Scene* scene = world->loadScene(ix);
        state.PauseTiming();
        objects = scene ? scene->objects().size() : 0;
        world.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(objects);
    engine::Assets::clear();
}
BENCHMARK(BM_LoadLevel)->ArgName("ahead")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace
