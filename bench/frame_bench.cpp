// The frame loop's own cost: an otherwise empty frame with many active components.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "platform/core/world.h"

namespace {

struct Idle : engine::Component {
    int n = 0;
    void onUpdate() override { benchmark::DoNotOptimize(++n); }
};
struct Quiet : engine::Component {};

void BM_FrameWithComponents(benchmark::State& state) {
    engine::World world;
    world.setBuildList({"empty"});
    world.loadScene(0);
    const int objects = static_cast<int>(state.range(0));
    for (int i = 0; i < objects; ++i) {
        auto& o = world.createObject("o" + std::to_string(i));
        o.addComponent<Idle>();
        o.addComponent<Quiet>();
        o.addComponent<Quiet>();
    }
    world.step(1.0f / 60);  // first-frame hooks out of the way
    for (auto _ : state) world.step(1.0f / 60);
    state.counters["components"] = objects * 3;
}
BENCHMARK(BM_FrameWithComponents)->Arg(1000)->Unit(benchmark::kMicrosecond);

// The frame that unloads a scene of N objects (each with per-frame components, on the kept
// lists the game reads): the time per object should stay flat as N grows. The world's
// destruction afterwards is not part of the frame.
void BM_UnloadScene(benchmark::State& state) {
    const int objects = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<engine::World>();
        world->setBuildList({"empty"});
        engine::Scene* scene = world->loadScene(0);
        for (int i = 0; i < objects; ++i) {
            auto& o = world->createObject("o" + std::to_string(i));
            o.addComponent<Idle>();
            o.addComponent<Quiet>();
        }
        benchmark::DoNotOptimize(world->componentsOf<Idle>().size());
        benchmark::DoNotOptimize(world->componentsOf<Quiet>().size());
        world->step(1.0f / 60);
        auto op = world->unloadSceneAsync(*scene);
        state.ResumeTiming();
        world->step(1.0f / 60);
        benchmark::DoNotOptimize(op->isDone());
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(objects);
}
BENCHMARK(BM_UnloadScene)->RangeMultiplier(4)->Range(1000, 16000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace
