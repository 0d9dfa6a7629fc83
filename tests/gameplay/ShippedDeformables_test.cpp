// Every deformable mesh the levels ship (the body and the foam pieces of every scene), with the
// settings the game drives its deformers through (the ring sliding along the body, the gate
// pulse, the finish wringing, the noise drifting, foam growing): the four-wide path gives
// exactly the bits of the per-point reference, positions and normals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gameplay/Foam.h"
#include "gameplay_fixture.h"
#include "platform/mesh/BulgeDeformer.h"
#include "platform/mesh/CellularNoiseDeformer.h"
#include "platform/mesh/Deformable.h"
#include "platform/mesh/PerlinNoiseDeformer.h"
#include "platform/mesh/TwistDeformer.h"

namespace {

using engine::Vec3;

template <typename T> bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// The game's range for each setting, row by row; each row changes the deformers of the scene.
struct Setting {
    const char* name;
    std::function<void(engine::Deformer&)> apply;
};

struct ShippedDeformables : gameplaytest::World {};

// Every scene the game ships, by name.
std::vector<std::string> shippedScenes() {
    std::vector<std::string> scenes;
    for (const auto& e : std::filesystem::directory_iterator(ZORAZ_SOURCE_DIR "/assets/scenes"))
        scenes.push_back("scenes/" + e.path().filename().string());
    std::sort(scenes.begin(), scenes.end());
    return scenes;
}

TEST_F(ShippedDeformables, FourWidePathMatchesTheReferenceBitForBitInEveryScene) {
    engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
    const std::vector<std::string> scenes = shippedScenes();
    ASSERT_FALSE(scenes.empty());
    auto slide = [](engine::Deformer& d, float dy) {
        engine::Vec3 p = d.transform().localPosition();
        d.transform().setLocalPosition({p.x, p.y + dy, p.z});
    };
    const Setting settings[] = {
        {"as loaded", [](engine::Deformer&) {}},
        {"ring near the bottom", [&](engine::Deformer& d) { if (dynamic_cast<engine::BulgeDeformer*>(&d)) slide(d, -0.8f); }},
        {"ring near the top", [&](engine::Deformer& d) { if (dynamic_cast<engine::BulgeDeformer*>(&d)) slide(d, 1.5f); }},
        {"gate pulse", [](engine::Deformer& d) {
             if (auto* b = dynamic_cast<engine::BulgeDeformer*>(&d); b && b->factor == 0) b->factor = 0.4f; }},
        {"wringing", [](engine::Deformer& d) {
             if (auto* t = dynamic_cast<engine::TwistDeformer*>(&d)) {
                 t->object().setActive(true);
                 t->startAngle = 0.37f * 270.0f;
                 t->endAngle = -0.37f * 270.0f;
             } }},
        {"noise drifted far", [](engine::Deformer& d) {
             if (auto* p = dynamic_cast<engine::PerlinNoiseDeformer*>(&d)) p->offset.y += 0.05f * 2000;
             if (auto* c = dynamic_cast<engine::CellularNoiseDeformer*>(&d)) c->offset -= engine::Vec4(0.005f * 700); }},
        {"noise drifted a frame", [](engine::Deformer& d) {
             if (auto* p = dynamic_cast<engine::PerlinNoiseDeformer*>(&d)) p->offset.y += 0.05f; }},
    };
    int compared = 0, scenesWithMeshes = 0;
    for (const std::string& scene : scenes) {
        SCOPED_TRACE(scene);
        auto w = std::make_unique<engine::World>();
        w->setBuildList({scene});
        w->setSceneBuilder([](engine::World& wd, engine::Scene& s) { return engine::buildSceneFromFile(wd, s); });
        w->loadScene(0);
        std::vector<engine::Deformable*> meshes = w->findAll<engine::Deformable>(true);
        scenesWithMeshes += !meshes.empty();
        // Foam pieces start scaled to nothing: grown, as they are while they sit on the body.
        for (Foam* f : w->findAll<Foam>(true)) f->transform().setLocalScale({1.6f, 0.8f, 0.8f});
        for (const Setting& s : settings) {
            SCOPED_TRACE(s.name);
            for (engine::Deformable* m : meshes)
                for (auto& ref : m->deformers)
                    if (engine::Deformer* d = ref.get()) s.apply(*d);
            for (engine::Deformable* m : meshes) {
                SCOPED_TRACE(m->object().path());
                m->setPath(engine::Deformable::Path::Arrays);
                m->Deform();
                const std::vector<Vec3> points = m->outputMesh()->vertices, normals = m->outputMesh()->normals();
                m->setPath(engine::Deformable::Path::Reference);
                m->Deform();
                EXPECT_TRUE(sameBits(points, m->outputMesh()->vertices));
                EXPECT_TRUE(sameBits(normals, m->outputMesh()->normals()));
                EXPECT_FALSE(sameBits(points, m->originalMesh()->vertices)) << "nothing was deformed";
                m->setPath(engine::Deformable::Path::Arrays);
                ++compared;
            }
        }
        w.reset();
        engine::Assets::clear();
    }
    // Every level has the body and its foam (the boot and menu scenes have none).
    EXPECT_GE(scenesWithMeshes, 30);
    EXPECT_GE(compared, scenesWithMeshes * 6 * static_cast<int>(std::size(settings)));
}

// Frame after frame, as the game drives them: a pass that starts from the points its unchanged
// leading deformers gave last time, or that takes the noise's per-point values for points whose
// input did not move, gives the bits a full recomputation gives. Each mesh has a twin at the same
// place that recomputes everything from scratch on the reference path every frame.
TEST_F(ShippedDeformables, PassesThatReuseEarlierResultsMatchAFullRecomputationFrameByFrame) {
    engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
    struct Frame {
        const char* name;
        int count;
        std::function<void(engine::Deformer&, int)> apply;
        std::function<void(engine::Transform&)> move = nullptr;  // the meshes' common parent
    };
    auto slide = [](engine::Deformer& d, float dy) {
        engine::Vec3 p = d.transform().localPosition();
        d.transform().setLocalPosition({p.x, p.y + dy, p.z});
    };
    auto scroll = [](engine::Deformer& d) {
        if (auto* p = dynamic_cast<engine::PerlinNoiseDeformer*>(&d)) p->offset.y += 0.05f;
        if (auto* c = dynamic_cast<engine::CellularNoiseDeformer*>(&d)) c->offset -= engine::Vec4(0.005f);
    };
    // The ring's bulges pinch; the gate's swell when they pulse and are off otherwise.
    auto ring = [](engine::Deformer& d) { auto* b = dynamic_cast<engine::BulgeDeformer*>(&d); return b && b->factor < 0; };
    const Frame frames[] = {
        {"noise scrolls", 25, [&](engine::Deformer& d, int) { scroll(d); }},
        {"ring slides", 4, [&](engine::Deformer& d, int) { if (ring(d)) slide(d, 0.03f); scroll(d); }},
        {"nothing changes", 2, [](engine::Deformer&, int) {}},
        {"ring slides, noise still", 3, [&](engine::Deformer& d, int) { if (ring(d)) slide(d, -0.05f); }},
        {"noise scrolls again", 3, [&](engine::Deformer& d, int) { scroll(d); }},
        {"gate pulse", 3, [&](engine::Deformer& d, int k) {
             if (auto* b = dynamic_cast<engine::BulgeDeformer*>(&d); b && !ring(d)) b->factor = 0.1f * static_cast<float>(k + 1);
             scroll(d); }},
        {"gate off", 2, [&](engine::Deformer& d, int) {
             if (auto* b = dynamic_cast<engine::BulgeDeformer*>(&d); b && b->factor > 0) b->factor = 0;
             scroll(d); }},
        // The noise moves to an earlier step, then back to its own, whose kept values are from
        // two frames before.
        {"ring's bulges off", 2, [&](engine::Deformer& d, int k) {
             if (ring(d) && k == 0) d.setEnabled(false);
             scroll(d); }},
        {"on again", 2, [&](engine::Deformer& d, int) { d.setEnabled(true); scroll(d); }},
        {"body runs on", 3, [&](engine::Deformer& d, int) { scroll(d); },
         [](engine::Transform& t) { engine::Vec3 p = t.position(); t.setPosition({p.x, p.y, p.z + 0.12f}); }},
        {"wringing", 3, [&](engine::Deformer& d, int k) {
             if (auto* t = dynamic_cast<engine::TwistDeformer*>(&d)) {
                 t->object().setActive(true);
                 t->startAngle = 30.0f * static_cast<float>(k);
                 t->endAngle = -30.0f * static_cast<float>(k);
             }
             scroll(d); }},
    };
    int compared = 0, scenesWithMeshes = 0;
    for (const std::string& scene : shippedScenes()) {
        SCOPED_TRACE(scene);
        auto w = std::make_unique<engine::World>();
        w->setBuildList({scene});
        w->setSceneBuilder([](engine::World& wd, engine::Scene& s) { return engine::buildSceneFromFile(wd, s); });
        w->loadScene(0);
        for (Foam* f : w->findAll<Foam>(true)) f->transform().setLocalScale({1.6f, 0.8f, 0.8f});
        std::vector<engine::Deformable*> meshes = w->findAll<engine::Deformable>(true);
        scenesWithMeshes += !meshes.empty();
        std::vector<engine::Deformable*> twins;
        for (engine::Deformable* m : meshes) {
            m->Deform();
            engine::Transform& t = m->transform();
            engine::SceneObject& twin = w->createObject("twin", t.parent());
            twin.transform().setLocalPosition(t.localPosition());
            twin.transform().setLocalRotation(t.localRotation());
            twin.transform().setLocalScale(t.localScale());
            twin.addComponent<engine::MeshSlot>().sharedMesh = m->originalMesh();
            engine::Deformable& d = twin.addComponent<engine::Deformable>();
            d.deformers = m->deformers;
            d.setPath(engine::Deformable::Path::Reference);
            twins.push_back(&d);
        }
        int frame = 0;
        for (const Frame& f : frames)
            for (int k = 0; k < f.count; ++k) {
                SCOPED_TRACE(testing::Message() << f.name << " " << k);
                std::vector<engine::Deformer*> seen;
                for (engine::Deformable* m : meshes)
                    for (auto& ref : m->deformers)
                        if (engine::Deformer* d = ref.get(); d && std::find(seen.begin(), seen.end(), d) == seen.end()) {
                            seen.push_back(d);
                            f.apply(*d, k);
                        }
                if (f.move)
                    for (engine::Deformable* m : meshes) {
                        engine::Transform* parent = m->transform().parent();
                        if (parent && m == meshes.front()) f.move(*parent);
                    }
                ++frame;
                for (size_t i = 0; i < meshes.size(); ++i) {
                    SCOPED_TRACE(meshes[i]->object().path());
                    meshes[i]->Deform();
                    twins[i]->Deform();
                    const engine::Mesh& out = *meshes[i]->outputMesh();
                    EXPECT_TRUE(sameBits(out.vertices, twins[i]->outputMesh()->vertices));
                    // The normals are worked out when read: some meshes read them every frame,
                    // others every second or third, so several versions go by unread; a copy of
                    // the mesh (which reads them) and a second reader see the same bits.
                    if (frame % (i % 3 + 1) != 0) continue;
                    const engine::Mesh copy = out;
                    EXPECT_FALSE(copy.normalsPending());
                    EXPECT_TRUE(sameBits(copy.normals(), twins[i]->outputMesh()->normals()));
                    EXPECT_TRUE(sameBits(out.normals(), twins[i]->outputMesh()->normals()));
                    EXPECT_FALSE(out.normalsPending());
                    EXPECT_TRUE(sameBits(out.normals(), copy.normals()));
                    ++compared;
                }
            }
        // Read at last after the frames they skipped.
        for (size_t i = 0; i < meshes.size(); ++i)
            EXPECT_TRUE(sameBits(meshes[i]->outputMesh()->normals(), twins[i]->outputMesh()->normals()));
        w.reset();
        engine::Assets::clear();
    }
    EXPECT_GE(scenesWithMeshes, 30);
    EXPECT_GE(compared, scenesWithMeshes * 6 * 50 / 2);
}

} // namespace
