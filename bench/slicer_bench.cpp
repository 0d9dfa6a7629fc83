// The mesh slicer: one cut (pieces, caps with their triangulation) of each shipped prop, with
// the plane a blade sweeps (upright, through the middle): the cuttable targets of the blade
// level and the meshes of the prop templates (donut, windmill); and of a 2,000-triangle sphere
// with an upright and a tilted plane. Mesh work only; making the
// piece objects is the scene's business and is timed in the frame benchmark.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/mesh/Cuttable.h"
#include "platform/render/MeshSlot.h"
#include "platform/mesh/procedural.h"
#include "platform/mesh/slicer.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"

namespace app {
void registerGameTypes();
}

namespace {

struct Prop {
    std::string name;
    std::shared_ptr<engine::Mesh> mesh;
};

// The cuttable props of the shipped blade level and the prop templates' meshes, each distinct
// mesh once.
const std::vector<Prop>& shippedProps() {
    static std::vector<Prop> props = [] {
        app::registerGameTypes();
        engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
        std::vector<Prop> out;
        engine::World world;
        world.setBuildList({"scenes/LevelBlade.scene.json"});
        world.setSceneBuilder([](engine::World& w, engine::Scene& s) { return engine::buildSceneFromFile(w, s); });
        world.loadScene(0);
        auto add = [&](engine::MeshSlot* slot) {
            if (!slot || !slot->sharedMesh) return;
            for (const Prop& p : out)
                if (p.mesh == slot->sharedMesh) return;
            out.push_back({slot->object().path(), slot->sharedMesh});
        };
        for (engine::Cuttable* c : world.findAll<engine::Cuttable>(true)) add(c->getComponent<engine::MeshSlot>());
        for (const char* tpl : {"templates/Donut.template.json", "templates/Windmill.template.json"})
            if (engine::SceneObject* o = engine::spawnTemplate(world, engine::TemplateRef{tpl})) {
                std::vector<engine::MeshSlot*> slots;
                o->getComponentsInChildren(slots);
                for (engine::MeshSlot* slot : slots) add(slot);
            }
        engine::Assets::clear();
        return out;
    }();
    return props;
}

void sliceLoop(benchmark::State& state, const engine::Mesh& mesh, const engine::SlicePlane& plane) {
    int pieceTris = 0;
    for (auto _ : state) {
        engine::MeshSlices r = engine::sliceMesh(mesh, plane);
        pieceTris = r.triangleCount(0) + r.triangleCount(1);
        benchmark::DoNotOptimize(r.pieces[0].vertices.data());
    }
    state.counters["inTris"] = static_cast<double>(mesh.indices.size() / 3);
    state.counters["outTris"] = pieceTris;
}

void BM_SliceShippedProp(benchmark::State& state) {
    const auto& props = shippedProps();
    if (props.empty()) {
        state.SkipWithError("no cuttable props in scenes/LevelBlade.scene.json");
        return;
    }
    const Prop& p = props[static_cast<size_t>(state.range(0)) % props.size()];
    state.SetLabel(p.name);
    sliceLoop(state, *p.mesh, {{0, 0, 1}, 0});
}
BENCHMARK(BM_SliceShippedProp)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_Slice2000Triangles(benchmark::State& state) {
    static const engine::Mesh sphere = engine::procedural::sphere(0.5f, 40, 26);  // 2,000 triangles
    const engine::SlicePlane planes[] = {{{0, 0, 1}, 0}, engine::SlicePlane::through({0.05f, 0.1f, 0}, {0.3f, 1, 0.5f})};
    state.SetLabel(state.range(0) == 0 ? "upright" : "tilted");
    sliceLoop(state, sphere, planes[state.range(0)]);
}
BENCHMARK(BM_Slice2000Triangles)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

} // namespace
