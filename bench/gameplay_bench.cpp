// One frame of a real level, headless: the shipped Level1 scene (body of 2,000+ vertices with
// its seven deformers, 40 bubbles, 30+ dirt pieces, gates, grass) plus 100 loose
// foam drops, physics and the null renderer; then the same frame split by module. The body's
// deformation is also given as a ratio to a plain copy of its vertex buffer, timed in the same
// run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "alloc_count.h"
#include "gameplay/Bubbles.h"
#include "gameplay/Foam.h"
#include "gameplay/Player.h"
#include "platform/core/frame_profile.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/mesh/Deformable.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/null_renderer.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"
#include "platform/ui/UiSystem.h"

namespace app {
void registerGameTypes();
}

namespace {

struct LevelFrame {
    std::unique_ptr<engine::World> world = std::make_unique<engine::World>();
    engine::PhysicsSystem physics;
    engine::NullRenderer renderer{540, 960};
    engine::UiSystem ui;
    Player* player = nullptr;
    Bubbles* cloud = nullptr;
    engine::Deformable* body = nullptr;
    std::vector<engine::PhysicsBody*> loose;
    int frame = 0;

    LevelFrame() {
        app::registerGameTypes();
        engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
        engine::Random::seed(7);
        world->addSystem(&physics);
        world->addSystem(&ui);
        world->addSystem(&renderer);
        renderer.setDrawList2D(&ui.drawList());
        world->input().screenSize = {540, 960};
        world->setBuildList({"scenes/Level1.scene.json"});
        world->setSceneBuilder([](engine::World& w, engine::Scene& s) { return engine::buildSceneFromFile(w, s); });
        world->loadScene(0);
        player = world->findFirst<Player>();
        cloud = world->findFirst<Bubbles>();
        body = player->DeformableMesh.get();
        // 100 loose foam drops resting and tumbling on the track behind the body.
        for (int i = 0; i < 100; ++i) {
            engine::SceneObject* d = engine::spawnTemplate(*world, engine::TemplateRef{"templates/FoamDrop.template.json"});
            d->transform().setPosition({(i % 10) * 0.3f - 1.35f, 0.3f + (i % 3) * 0.3f, -2.0f - (i / 10) * 0.8f});
            loose.push_back(d->getComponent<engine::PhysicsBody>());
        }
        world->step(1 / 60.f);
        player->StartLevel();
        player->Speed = 0;  // stays on the same stretch of track however long the benchmark runs
        auto& in = world->input();
        in.pointerPressed = in.pointerHeld = true;
        in.pointerPosition = {270, 480};
        step();
        in.pointerPressed = false;
    }
    ~LevelFrame() {
        world.reset();
        engine::Assets::clear();
    }
    // The finger slides up and down, so the ring, the bubbles and the drop counter all work.
    void moveFinger() {
        int k = frame++ % 72;
        float tri = k < 36 ? k / 36.0f : (72 - k) / 36.0f;
        world->input().pointerPosition = {270, 480 + 180 * (tri * 2 - 1)};
    }
    void step() {
        moveFinger();
        world->step(1 / 60.f);
    }
    // Drops shed by the body pile up over a long run: keep the scene the same size.
    void trim() {
        auto all = world->findAll<engine::PhysicsBody>();
        for (engine::PhysicsBody* r : all)
            if (r->object().name() == "FoamDrop" && std::find(loose.begin(), loose.end(), r) == loose.end())
                world->destroy(r->object());
    }
};

// The counters split the frame's time per iteration by module (microseconds): deformation
// (every deformable mesh), physics (fixed steps with their trigger callbacks), UI (input
// dispatch, layout, draw list), render collection (what the renderer gathers from the world);
// gameplay is the rest of the frame (components' hooks, routines, tweens, destroys). Also the
// heap allocations a frame makes.
void BM_GameplayFrame(benchmark::State& state) {
    LevelFrame lf;
    engine::FrameProfile& profile = engine::Services::current().get<engine::FrameProfile>();
    profile.reset();
    profile.enabled = true;
    using clock = std::chrono::steady_clock;
    double frameSeconds = 0;
    double allocations = 0, allocatedBytes = 0;
    int n = 0;
    for (auto _ : state) {
        const std::size_t a0 = bench::allocationCount(), b0 = bench::allocatedBytes();
        auto t0 = clock::now();
        lf.step();
        frameSeconds += std::chrono::duration<double>(clock::now() - t0).count();
        allocations += static_cast<double>(bench::allocationCount() - a0);
        allocatedBytes += static_cast<double>(bench::allocatedBytes() - b0);
        if (++n % 240 == 0) {
            state.PauseTiming();
            lf.trim();
            state.ResumeTiming();
        }
    }
    profile.enabled = false;
    using F = engine::FrameProfile;
    const double* s = profile.seconds;
    auto perFrameUs = [&](double seconds) {
        return benchmark::Counter(seconds * 1e6, benchmark::Counter::kAvgIterations);
    };
    state.counters["deform_us"] = perFrameUs(s[F::Deformation]);
    state.counters["physics_us"] = perFrameUs(s[F::Physics]);
    state.counters["ui_us"] = perFrameUs(s[F::Ui]);
    state.counters["render_us"] = perFrameUs(s[F::RenderCollection]);
    state.counters["gameplay_us"] =
        perFrameUs(frameSeconds - s[F::Deformation] - s[F::Physics] - s[F::Ui] - s[F::RenderCollection]);
    // Heap allocations (and their bytes) per frame, counted by the benchmark's operator new.
    state.counters["allocs"] = benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
    state.counters["alloc_bytes"] = benchmark::Counter(allocatedBytes, benchmark::Counter::kAvgIterations);
    state.counters["bodyVertices"] = static_cast<double>(lf.body->originalMesh()->vertices.size());
    state.counters["bubbles"] = static_cast<double>(lf.cloud->BubblesList.size());
}
BENCHMARK(BM_GameplayFrame)->Unit(benchmark::kMicrosecond);

// The body's deformation pass (seven deformers), then its normals read as a drawer reads them,
// and the same vertex buffer copied plainly, for the ratios: the pass alone is what a headless
// frame pays (nothing there reads the normals), the pass and the normals what a drawn frame pays.
void BM_GameplayBodyDeformation(benchmark::State& state) {
    LevelFrame lf;
    const std::vector<engine::Vec3>& src = lf.body->originalMesh()->vertices;
    std::vector<engine::Vec3> dst(src.size());
    using clock = std::chrono::steady_clock;
    auto c0 = clock::now();
    const int copies = 20000;
    for (int i = 0; i < copies; ++i) {
        std::copy(src.begin(), src.end(), dst.begin());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    double copyNs = std::chrono::duration<double, std::nano>(clock::now() - c0).count() / copies;
    double deformNs = 0, normalsNs = 0;
    long iters = 0;
    for (auto _ : state) {
        lf.moveFinger();
        lf.player->Noise->offset.y += 0.05f;
        auto t0 = clock::now();
        lf.body->Deform();
        auto t1 = clock::now();
        benchmark::DoNotOptimize(lf.body->outputMesh()->normals().data());
        auto t2 = clock::now();
        deformNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        normalsNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++iters;
        benchmark::DoNotOptimize(lf.body->outputMesh()->vertices.data());
    }
    state.counters["copy_ns"] = copyNs;
    state.counters["deform_ns"] = iters ? deformNs / iters : 0;
    state.counters["normals_ns"] = iters ? normalsNs / iters : 0;
    state.counters["deform_over_copy"] = iters ? deformNs / iters / copyNs : 0;
    state.counters["with_normals_over_copy"] = iters ? (deformNs + normalsNs) / iters / copyNs : 0;
    state.counters["vertices"] = static_cast<double>(src.size());
}
BENCHMARK(BM_GameplayBodyDeformation)->Unit(benchmark::kMicrosecond);

// The body's pass when nothing it depends on has changed: what is left of the pass is working
// out its inputs (each deformer's matrices and settings) and comparing them with the last
// pass's. That is also about what the CPU would still do per frame if the deformation ran in
// the vertex shader, which would need the same matrices and settings as uniforms.
void BM_GameplayBodyUnchanged(benchmark::State& state) {
    LevelFrame lf;
    lf.body->Deform();
    for (auto _ : state) {
        lf.body->Deform();
        benchmark::DoNotOptimize(lf.body->outputMesh()->vertices.data());
    }
}
BENCHMARK(BM_GameplayBodyUnchanged)->Unit(benchmark::kMicrosecond);

// The normals part of the body's pass alone, over its deformed points. A vertex shader could
// take over the rest of the drawn mesh's work, not this part (smooth normals need each vertex's
// neighbours), and not the points either: the body's collider and the rays against it use the
// deformed points, so the CPU would still owe the pass minus this part.
void BM_GameplayBodyNormals(benchmark::State& state) {
    LevelFrame lf;
    lf.body->Deform();
    const engine::Mesh& out = *lf.body->outputMesh();
    const size_t n = out.vertices.size(), padded = (n + 3) & ~size_t(3);
    std::vector<float> x(padded), y(padded), z(padded);
    for (size_t i = 0; i < padded; ++i) {
        const engine::Vec3& p = out.vertices[std::min(i, n - 1)];
        x[i] = p.x;
        y[i] = p.y;
        z[i] = p.z;
    }
    engine::NormalLists lists;
    engine::buildNormalLists(n, out.indices, lists);
    std::vector<float> faces;
    std::vector<engine::Vec3> normals;
    const engine::PointArrays points{x.data(), y.data(), z.data(), n, padded};
    for (auto _ : state) {
        engine::computeNormalsFromLists(points, out.indices, lists, faces, normals);
        benchmark::DoNotOptimize(normals.data());
    }
}
BENCHMARK(BM_GameplayBodyNormals)->Unit(benchmark::kMicrosecond);

void BM_GameplayPhysicsStep(benchmark::State& state) {
    LevelFrame lf;
    for (auto _ : state) lf.physics.fixedStep(*lf.world, 0.02f);
    state.counters["bodies"] = static_cast<double>(lf.world->findAll<engine::PhysicsBody>().size());
}
BENCHMARK(BM_GameplayPhysicsStep)->Unit(benchmark::kMicrosecond);

// The cloud's per-frame rule over its 40 bubbles, and the foam pieces on the body with their
// own small deformable meshes.
void BM_GameplayBubblesAndFoam(benchmark::State& state) {
    LevelFrame lf;
    std::vector<Foam*> foams = lf.world->findAll<Foam>();
    std::vector<engine::Deformable*> foamMeshes;
    for (Foam* f : foams)
        if (auto* d = f->getComponent<engine::Deformable>()) foamMeshes.push_back(d);
    engine::Transform& ring = lf.player->Ring->transform();
    int k = 0;
    for (auto _ : state) {
        ring.setLocalPosition({0, 0.1f * std::sin(0.1f * static_cast<float>(k++)), 0});
        lf.cloud->onUpdate();
        for (Foam* f : foams) f->onUpdate();
        for (engine::Deformable* d : foamMeshes) d->Deform();
    }
    state.counters["foamPieces"] = static_cast<double>(foams.size());
}
BENCHMARK(BM_GameplayBubblesAndFoam)->Unit(benchmark::kMicrosecond);

// The five foam pieces once they have grown, dropped off the body and come to rest on the
// track: their deformation passes, and how many of them recomputed anything (the output's
// version moved) rather than finding their inputs unchanged.
void BM_GameplayFoamAtRest(benchmark::State& state) {
    LevelFrame lf;
    std::vector<engine::Deformable*> foamMeshes;
    for (Foam* f : lf.world->findAll<Foam>())
        if (auto* d = f->getComponent<engine::Deformable>()) foamMeshes.push_back(d);
    for (int i = 0; i < 900; ++i) lf.step();  // grow (3.5 s), drop and settle
    long dropped = 0;
    for (Foam* f : lf.world->findAll<Foam>()) dropped += f->IsDropped();
    long passes = 0, recomputed = 0;
    for (auto _ : state) {
        for (engine::Deformable* d : foamMeshes) {
            const unsigned v = d->outputMesh() ? d->outputMesh()->version : 0;
            d->Deform();
            recomputed += d->outputMesh() && d->outputMesh()->version != v;
            ++passes;
        }
    }
    state.counters["foamPieces"] = static_cast<double>(foamMeshes.size());
    state.counters["dropped"] = static_cast<double>(dropped);
    state.counters["recomputed"] = passes ? static_cast<double>(recomputed) / static_cast<double>(passes) : 0;
}
BENCHMARK(BM_GameplayFoamAtRest)->Unit(benchmark::kMicrosecond);

} // namespace
