// A grass's set-up at its level's start (GrassRenderer::Generate), with the settings of a
// Twilight level's grass (9 x 80 at density 1: 720 blades): met for the first time (drawn from
// its seed) and met again in a later level at another place (the kept blades moved there).
#include <benchmark/benchmark.h>

#include "gameplay/GrassRenderer.h"
#include "platform/core/world.h"

namespace app {
void registerGameTypes();
}

namespace {

GrassRenderer& twilightGrass(engine::World& world) {
    GrassRenderer& g = world.createObject("Grass").addComponent<GrassRenderer>();
    g.Seed = 31;
    g.Size = {9, 80};
    g.Density = 1;
    g.RotationMin = {-8, 0, -8};
    g.RotationMax = {8, 360, 8};
    g.ScaleMin = {0.8f, 0.6f, 0.8f};
    g.ScaleMax = {1.4f, 1.6f, 1.4f};
    g.object().transform().setPosition({2, 0, 140});
    return g;
}

// A new seed every time, so nothing kept applies.
void BM_GrassGenerateFirstTime(benchmark::State& state) {
    app::registerGameTypes();
    engine::World world;
    GrassRenderer& g = twilightGrass(world);
    int seed = 1000;
    for (auto _ : state) {
        g.Seed = seed++;
        g.Generate();
        benchmark::DoNotOptimize(g.Matrices().data());
    }
    state.counters["blades"] = g.InstanceCount();
}
BENCHMARK(BM_GrassGenerateFirstTime)->Unit(benchmark::kMicrosecond);

// The same settings met before, each time at another place.
void BM_GrassGenerateMetAgain(benchmark::State& state) {
    app::registerGameTypes();
    engine::World world;
    GrassRenderer& g = twilightGrass(world);
    g.Generate();
    float z = 0;
    for (auto _ : state) {
        g.object().transform().setPosition({2, 0, z += 1});
        g.Generate();
        benchmark::DoNotOptimize(g.Matrices().data());
    }
    state.counters["blades"] = g.InstanceCount();
}
BENCHMARK(BM_GrassGenerateMetAgain)->Unit(benchmark::kMicrosecond);

} // namespace
