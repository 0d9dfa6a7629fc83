// The frame collection keeps last frame's batches while the drawn objects stay the same; after
// any sequence of changes the frame it gives must be the one a collection from nothing gives.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "platform/render/material.h"
#include "platform/render/register_render_types.h"
#include "platform/render/render_globals.h"
#include "platform/render/renderer.h"
#include "render_test_scene.h"

using namespace engine;

namespace {

bool sameBits(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

// Every field of two frame descriptions, matrices and colours bit for bit.
void expectSameFrame(const FrameDescription& kept, const FrameDescription& fresh, int step) {
    SCOPED_TRACE("step " + std::to_string(step));
    EXPECT_EQ(kept.camera, fresh.camera);
    EXPECT_TRUE(sameBits(&kept.view, &fresh.view, sizeof(Mat4)));
    EXPECT_TRUE(sameBits(&kept.projection, &fresh.projection, sizeof(Mat4)));
    EXPECT_EQ(kept.light, fresh.light);
    EXPECT_EQ(kept.sky, fresh.sky);
    ASSERT_EQ(kept.instances.size(), fresh.instances.size());
    for (size_t i = 0; i < kept.instances.size(); ++i) {
        EXPECT_TRUE(sameBits(&kept.instances[i].model, &fresh.instances[i].model, sizeof(Mat4))) << "instance " << i;
        EXPECT_TRUE(sameBits(&kept.instances[i].tint, &fresh.instances[i].tint, sizeof(Color))) << "instance " << i;
    }
    EXPECT_EQ(kept.instanceMeshes, fresh.instanceMeshes);
    auto sameBatches = [](const std::vector<MeshBatch>& a, const std::vector<MeshBatch>& b, const char* what) {
        ASSERT_EQ(a.size(), b.size()) << what;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].mesh, b[i].mesh) << what << " " << i;
            EXPECT_EQ(a[i].material, b[i].material) << what << " " << i;
            EXPECT_EQ(a[i].first, b[i].first) << what << " " << i;
            EXPECT_EQ(a[i].count, b[i].count) << what << " " << i;
            EXPECT_EQ(a[i].merged, b[i].merged) << what << " " << i;
        }
    };
    sameBatches(kept.opaque, fresh.opaque, "opaque");
    sameBatches(kept.transparent, fresh.transparent, "transparent");
}

struct FrameReuse : ::testing::Test {
    World world;
    std::mt19937 rng{11};
    std::vector<std::shared_ptr<Mesh>> meshes;
    std::vector<std::unique_ptr<Material>> materials;
    std::vector<SceneObject*> objects;

    void SetUp() override {
        registerRenderTypes();
        RenderGlobals::instance().reset();
        // The third is as large as a merged mesh may be, so one more vertex moves it out of the
        // merged draws; the last is too large from the start.
        meshes = {rendertest::cubeMesh(), rendertest::cubeMesh(0.25f), meshOf(kMaxMergeMeshVertices),
                  meshOf(kMaxMergeMeshVertices + 1)};
        for (const char* shader : {"Lit", "Lit", "Unlit", "Transparent", "Transparent"})
            materials.push_back(std::make_unique<Material>(shader));
        materials[1]->SetFloat("_Gloss", 1);
        materials[4]->SetFloat("_RimPower", 2);
    }
    void TearDown() override { RenderGlobals::instance().reset(); }

    static std::shared_ptr<Mesh> meshOf(size_t vertices) {
        auto m = std::make_shared<Mesh>();
        m->vertices.assign(vertices, Vec3(0));
        m->indices = {0, 1, 2};
        return m;
    }
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    float coord() { return std::uniform_real_distribution<float>(-6, 6)(rng); }
    Material* someMaterial() { return pick(6) == 0 ? nullptr : materials[pick(static_cast<int>(materials.size()))].get(); }
    SceneObject* someObject() { return objects.empty() ? nullptr : objects[pick(static_cast<int>(objects.size()))]; }

    void add() {
        SceneObject* parent = pick(3) == 0 ? someObject() : nullptr;
        SceneObject& o = world.createObject("Thing", parent ? &parent->transform() : nullptr);
        o.transform().setLocalPosition({coord(), coord(), coord() + 8});
        if (pick(8) != 0) o.addComponent<MeshSlot>().sharedMesh = meshes[pick(static_cast<int>(meshes.size()))];
        if (pick(8) != 0) {
            MeshDrawer& d = o.addComponent<MeshDrawer>();
            if (Material* m = someMaterial()) d.setSharedMaterial(m);
        }
        objects.push_back(&o);
    }
    // One change of the kinds a level makes between frames.
    void change() {
        SceneObject* o = someObject();
        if (!o) return add();
        MeshDrawer* d = o->getComponent<MeshDrawer>();
        MeshSlot* slot = o->getComponent<MeshSlot>();
        Material& shared = *materials[pick(static_cast<int>(materials.size()))];
        const int kind = pick(20);
        switch (kind >= 17 ? 12 : kind) {  // arrays changing in place more often
        case 0: o->transform().setLocalPosition({coord(), coord(), coord() + 8}); break;
        case 1: o->transform().setLocalEulerAngles({coord() * 30, coord() * 30, 0}); break;
        case 2: {
            SceneObject* p = pick(3) == 0 ? nullptr : someObject();
            o->transform().setParent(p ? &p->transform() : nullptr, pick(2) == 0);
            break;
        }
        case 3: if (d) d->setEnabled(!d->enabled()); break;
        case 4: o->setActive(!o->ownActive()); break;
        case 5: if (slot) slot->sharedMesh = pick(5) == 0 ? nullptr : meshes[pick(static_cast<int>(meshes.size()))]; break;
        case 6: if (d) d->setSharedMaterial(someMaterial()); break;
        case 7: if (d) d->material()->SetColor("_Color", {coord(), 1, 0, 1}); break;  // tint only
        case 8: if (d) d->material()->SetFloat("_Gloss", static_cast<float>(pick(2))); break;  // another look
        case 9: if (d) d->material()->shader = pick(2) ? "Transparent" : "Lit"; break;
        case 10: {
            world.destroy(*o);
            std::erase_if(objects, [](SceneObject* x) { return x->isDestroyed(); });
            break;
        }
        case 11: add(); break;
        case 12: {
            // A mesh changes its arrays in place: one vertex too many to be merged (or back),
            // or nothing to draw (or back).
            if (pick(2)) {
                Mesh& m = *meshes[2];
                m.vertices.resize(m.vertices.size() == kMaxMergeMeshVertices ? kMaxMergeMeshVertices + 1 : kMaxMergeMeshVertices);
                m.markChanged();
            } else {
                Mesh& m = *meshes[pick(3)];
                m.indices.resize(m.indices.size() >= 3 ? 0 : 36, 0);
                m.markChanged();
            }
            break;
        }
        case 13: if (slot) world.destroy(*slot); break;
        // A shared material changes for every object showing it.
        case 14: shared.SetColor("_Color", {1, coord(), 0, 1}); break;
        case 15: shared.SetFloat("_Gloss", static_cast<float>(pick(3))); break;
        case 16: shared.shader = pick(2) ? "Transparent" : "Lit"; break;
        }
    }
};

// Seeded runs of moves, re-parenting, switching on and off, mesh and material swaps, destroys
// and additions, a few per frame, and frames without any; the camera wanders too, so the
// see-through objects change places.
TEST_F(FrameReuse, KeptFramesEqualFreshOnes) {
    Camera& cam = rendertest::addCamera(world, {0, 1, -6});
    rendertest::addSun(world);
    for (int i = 0; i < 40; ++i) add();
    FrameDescription kept;
    FrameScratch keptScratch;
    InstanceQueue queue;
    int reused = 0, gathered = 0;
    for (int step = 0; step < 1500; ++step) {
        const int changes = pick(3) == 0 ? 1 + pick(2) : 0;
        for (int i = 0; i < changes; ++i) change();
        if (pick(3) == 0) cam.transform().setPosition({coord() * 0.2f, 1, -6 + coord() * 0.2f});
        collectFrame(world, queue, nullptr, nullptr, {540, 960}, kept, keptScratch);
        (keptScratch.reused ? reused : gathered)++;
        FrameDescription fresh;
        FrameScratch freshScratch;
        collectFrame(world, queue, nullptr, nullptr, {540, 960}, fresh, freshScratch);
        expectSameFrame(kept, fresh, step);
        if (HasFailure()) return;
        world.step(1.0f / 60);  // destroys happen at the end of a frame
    }
    // Both ways were taken often enough to mean something.
    EXPECT_GT(reused, 500);
    EXPECT_GT(gathered, 100);
}

// A drawer that drops its own copy and makes another each frame (a flash) may get the new copy
// at the old one's address with the old one's version; its colour must still be seen.
TEST_F(FrameReuse, AnOwnCopyMadeAgainIsSeen) {
    rendertest::addCamera(world);
    add();
    MeshDrawer& d = objects[0]->getComponent<MeshDrawer>() ? *objects[0]->getComponent<MeshDrawer>()
                                                           : objects[0]->addComponent<MeshDrawer>();
    if (!objects[0]->getComponent<MeshSlot>()) objects[0]->addComponent<MeshSlot>().sharedMesh = meshes[0];
    Material& shared = *materials[0];
    FrameDescription kept;
    FrameScratch scratch;
    InstanceQueue queue;
    for (int i = 0; i < 20; ++i) {
        d.setSharedMaterial(&shared);
        d.material()->SetColor("_Color", {0.05f * static_cast<float>(i), 1, 0, 1});
        collectFrame(world, queue, nullptr, nullptr, {540, 960}, kept, scratch);
        FrameDescription fresh;
        FrameScratch freshScratch;
        collectFrame(world, queue, nullptr, nullptr, {540, 960}, fresh, freshScratch);
        expectSameFrame(kept, fresh, i);
    }
}

// The kept batches belong to the description they were put in and the world they came from,
// even a world built the same way, so with the same versions.
TEST_F(FrameReuse, AnotherDescriptionOrWorldIsGatheredAnew) {
    auto build = [this](World& w, float x) {
        rendertest::addCamera(w);
        for (int i = 0; i < 3; ++i) rendertest::addCube(w, meshes[0], {x + static_cast<float>(i), 0, 0});
    };
    build(world, 0);
    FrameDescription a, b;
    FrameScratch scratch;
    InstanceQueue queue;
    collectFrame(world, queue, nullptr, nullptr, {540, 960}, a, scratch);
    collectFrame(world, queue, nullptr, nullptr, {540, 960}, a, scratch);
    EXPECT_TRUE(scratch.reused);
    collectFrame(world, queue, nullptr, nullptr, {540, 960}, b, scratch);
    EXPECT_FALSE(scratch.reused);
    expectSameFrame(b, a, 0);

    World other;
    build(other, 10);
    collectFrame(other, queue, nullptr, nullptr, {540, 960}, b, scratch);
    EXPECT_FALSE(scratch.reused);
    ASSERT_EQ(b.instances.size(), 3u);
    EXPECT_EQ(b.instances[0].model[3].x, 10.0f);
}

} // namespace
