// Deformation pass of the player's body (against a plain copy of the same vertex buffer) and a
// physics step with loose foam drops and trigger volumes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/core/world.h"
#include "platform/mesh/BulgeDeformer.h"
#include "platform/mesh/CellularNoiseDeformer.h"
#include "platform/mesh/Deformable.h"
#include "platform/mesh/PerlinNoiseDeformer.h"
#include "platform/mesh/SpherifyDeformer.h"
#include "platform/mesh/TwistDeformer.h"
#include "platform/mesh/procedural.h"
#include "platform/physics/PhysicsSystem.h"

using namespace engine;

namespace {

// A body mesh with five deformers, each on its own child object. The world owns the objects, so
// the raw deformable pointer is good only while this struct lives; the mesh is shared between the
// struct and the body's slot.
struct BodyScene {
    World world;
    Deformable* deformable = nullptr;
    std::shared_ptr<Mesh> mesh;
    BodyScene() {
        mesh = std::make_shared<Mesh>(procedural::roundedBody(0.5f, 2.0f, 2000));
        SceneObject& body = world.createObject("body");
        body.addComponent<MeshSlot>().sharedMesh = mesh;
        deformable = &body.addComponent<Deformable>();
        // Creates a child of the body at a position in the body's local space, so each deformer is
        // placed relative to the mesh it bends.
        auto add = [&](Vec3 pos) -> SceneObject& {
            SceneObject& o = world.createObject("deformer", &body.transform());
            o.transform().setLocalPosition(pos);
            return o;
        };
        auto& s = add({0.3f, 0.2f, 0}).addComponent<SpherifyDeformer>();
        s.factor = 0.2f;
        s.radius = 0.6f;
        auto& t = add({0, 0, 0}).addComponent<TwistDeformer>();
        t.startAngle = 30;
        t.endAngle = -30;
        auto& b = add({0, 0.2f, 0}).addComponent<BulgeDeformer>();
        b.factor = 0.3f;
        auto& p = add({0, 0, 0}).addComponent<PerlinNoiseDeformer>();
        p.magnitude = 0.05f;
        p.frequency = 3;
        auto& c = add({0, 0, 0}).addComponent<CellularNoiseDeformer>();
        c.magnitude = 0.03f;
        c.frequency = 4;
        // The five have different types, so they are gathered as base pointers and attached in
        // this order: spherify, twist, bulge, Perlin noise, cellular noise.
        for (Deformer* d : std::vector<Deformer*>{&s, &t, &b, &p, &c}) deformable->AddDeformer(d);
    }
};

void BM_DeformBody(benchmark::State& state) {
    BodyScene scene;
    scene.deformable->Deform();  // first pass sets up the output mesh
    auto* noise = scene.world.findFirst<PerlinNoiseDeformer>();
    for (auto _ : state) {
        // The changed offset also gives each pass a new input; with nothing changed the pass could
        // skip its work and the timing would mean little.
        noise->offset.y += 0.05f;  // as the player scrolls it every frame
        scene.deformable->Deform();
        benchmark::DoNotOptimize(scene.deformable->outputMesh()->vertices.data());
    }
    state.counters["vertices"] = static_cast<double>(scene.mesh->vertices.size());
}
BENCHMARK(BM_DeformBody);

// The floor the deformation pass is compared with: copying the same vertex buffer once.
void BM_CopyBodyVertices(benchmark::State& state) {
    Mesh mesh = procedural::roundedBody(0.5f, 2.0f, 2000);
    // Sized before the loop, so an iteration only writes into existing memory and no allocation is
    // timed.
    std::vector<Vec3> out(mesh.vertices.size());
    for (auto _ : state) {
        std::copy(mesh.vertices.begin(), mesh.vertices.end(), out.begin());
        benchmark::DoNotOptimize(out.data());
        // Makes the compiler treat the copied values as read, so it cannot drop the copy as a dead
        // store.
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = static_cast<double>(mesh.vertices.size());
}
BENCHMARK(BM_CopyBodyVertices);

// Gives each trigger box a callback to run, so the timed step includes delivering enter events as
// well as finding overlaps.
class Counting : public Component {
    ENGINE_REFLECT(Counting)
public:
    long enters = 0;
    void onTriggerEnter(Collider&) override { ++enters; }
};
void Counting::reflect(TypeBuilder<Counting>&) {}

// 100 loose foam spheres falling onto a track, 40 trigger boxes along it.
void BM_PhysicsStepFoamAndTriggers(benchmark::State& state) {
    registerPhysicsTypes();
    Registry::instance().add<Counting>();
    World world;
    PhysicsSystem physics;
    world.addSystem(&physics);
    SceneObject& track = world.createObject("track");
    track.addComponent<BoxVolume>().size = {6, 1, 60};
    for (int i = 0; i < 40; ++i) {
        SceneObject& g = world.createObject("trigger");
        // Four columns at x from -1.5 to 1.5, advancing 1.4 in z per box: from -28 for the first
        // to 26.6 for the last.
        g.transform().setPosition({(i % 4) - 1.5f, 1.0f, -28.0f + i * 1.4f});
        g.addComponent<BoxVolume>().isTrigger = true;
        g.addComponent<Counting>();
    }
    std::vector<PhysicsBody*> drops;
    // Captures the list by reference while it is still empty, so it must be called after the drops
    // are added. It puts every drop back on a grid of ten per row at staggered heights: drop 57
    // goes to x 1.25, y 1.3, z 0.
    auto scatter = [&] {
        for (size_t i = 0; i < drops.size(); ++i) {
            float x = static_cast<float>(i % 10) * 0.5f - 2.25f;
            float z = static_cast<float>(i / 10) * 5.0f - 25.0f;
            drops[i]->transform().setPosition({x, 1.0f + static_cast<float>(i % 7) * 0.3f, z});
            // Clears the speed gained in the last fall, so every round starts from rest; the
            // wake-up below is for bodies that fell asleep on the track, which moving alone might
            // not rouse.
            drops[i]->velocity = {0, 0, 0};
            drops[i]->wakeUp();
        }
    };
    for (int i = 0; i < 100; ++i) {
        SceneObject& d = world.createObject("foam");
        drops.push_back(&d.addComponent<PhysicsBody>());
        auto& s = d.addComponent<SphereVolume>();
        s.radius = 0.15f;
        s.material.restitution = 0.2f;
    }
    scatter();
    int steps = 0;
    for (auto _ : state) {
        // Steps the physics directly instead of the whole world, so no other per-frame work is
        // timed.
        physics.fixedStep(world, 0.02f);
        // Keep them falling through triggers rather than all asleep on the track.
        if (++steps % 60 == 0) {
            // Every 60 steps, 1.2 simulated seconds, the drops are put back with the clock
            // stopped, so the reset is not charged to the step.
            state.PauseTiming();
            scatter();
            state.ResumeTiming();
        }
    }
    // The system is a local declared after the world and so is destroyed first; detaching it keeps
    // the world from holding a dead pointer during its own destruction.
    world.removeSystem(&physics);
}
BENCHMARK(BM_PhysicsStepFoamAndTriggers);

} // namespace
