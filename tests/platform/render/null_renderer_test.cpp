// What the renderers draw: the frame walk shared by the null and GL renderers, draw counts,
// instanced chunking, the 2D batches, materials' own copies and the global shader state.
#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/render/draw2d.h"
#include "platform/render/material.h"
#include "platform/render/null_renderer.h"
#include "platform/render/particle_source.h"
#include "platform/render/register_render_types.h"
#include "platform/render/render_globals.h"
#include "platform/render/texture.h"
#include "render_test_scene.h"

using namespace engine;
using rendertest::addCamera;
using rendertest::addCube;
using rendertest::cubeMesh;

namespace {

class Sparks : public Component, public ParticleSource {
    ENGINE_REFLECT(Sparks)
public:
    size_t n = 3;
    const Component& sourceComponent() const override { return *this; }
    size_t count() const override { return n; }
    Vec3 position(size_t i) const override { return {static_cast<float>(i), 0, 0}; }
    float size(size_t) const override { return 0.2f; }
    Color color(size_t) const override { return Color::white(); }
};
void Sparks::reflect(TypeBuilder<Sparks>&) {}

struct RenderFixture : ::testing::Test {
    World world;
    NullRenderer renderer{540, 960};
    std::shared_ptr<Mesh> cube = cubeMesh();
    void SetUp() override {
        registerRenderTypes();
        Registry::instance().add<Sparks>();
        RenderGlobals::instance().reset();
        world.addSystem(&renderer);
    }
    void TearDown() override {
        world.removeSystem(&renderer);
        RenderGlobals::instance().reset();
    }
    InstancedDraw instanced(size_t n) {
        InstancedDraw d;
        d.mesh = cube.get();
        d.matrices.assign(n, Mat4(1.0f));
        return d;
    }
};

TEST_F(RenderFixture, SmallSceneCountsMeshesInstancedChunksAndTheUiBatch) {
    addCamera(world);
    rendertest::addSun(world);
    addCube(world, cube, {-1, 0, 0});
    addCube(world, cube, {1, 0, 0});
    DrawList2D ui;
    ui.rect({0, 0}, {100, 50}, Color::white());
    ui.rect({10, 10}, {40, 40}, {1, 0, 0, 0.5f});
    renderer.setDrawList2D(&ui);

    renderer.instanceQueue().push(instanced(2500));
    world.step(1.0f / 60);
    const DrawStats& s = renderer.lastFrame();
    EXPECT_EQ(s.meshes, 1);  // both cubes in one draw
    EXPECT_EQ(s.meshObjects, 2);
    EXPECT_EQ(s.instanced, 1);  // chunks of 1023 + 1023 + 454 in one call
    EXPECT_EQ(s.instances, 2500);
    EXPECT_EQ(s.uiBatches, 1);
    EXPECT_EQ(s.total(), 3);
    ASSERT_EQ(renderer.lastDescription().instanced.size(), 3u);
    EXPECT_EQ(renderer.lastDescription().instanced[2].count, 454u);
    EXPECT_NE(renderer.lastDescription().light, nullptr);

    // The queue holds one frame's draws only.
    world.step(1.0f / 60);
    EXPECT_EQ(renderer.lastFrame().instanced, 0);
    EXPECT_EQ(renderer.lastFrame().meshObjects, 2);
}

// Queued draws are split into chunks of at most 1023 matrices; chunks of one mesh and material
// queued one after another are drawn in one call.
TEST_F(RenderFixture, InstancedDrawsSplitAtTheChunkLimit) {
    addCamera(world);
    struct Case { size_t matrices; size_t chunks; };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{1023, 1}, Case{1024, 2}, Case{2046, 2}, Case{2047, 3}}) {
        renderer.instanceQueue().push(instanced(c.matrices));
        world.step(1.0f / 60);
        EXPECT_EQ(renderer.lastDescription().instanced.size(), c.chunks) << c.matrices << " matrices";
        EXPECT_EQ(renderer.lastFrame().instanced, c.chunks ? 1 : 0) << c.matrices << " matrices";
        EXPECT_EQ(renderer.lastFrame().instances, static_cast<int>(c.matrices));
    }
    // Another mesh, or another material, between them makes a call of its own.
    auto other = cubeMesh(0.25f);
    Material m("Lit");
    InstancedDraw b = instanced(3), c = instanced(4), d = instanced(5);
    b.mesh = other.get();
    d.material = &m;
    renderer.instanceQueue().push(instanced(2));
    renderer.instanceQueue().push(instanced(2));
    renderer.instanceQueue().push(b);
    renderer.instanceQueue().push(c);
    renderer.instanceQueue().push(d);
    world.step(1.0f / 60);
    EXPECT_EQ(renderer.lastFrame().instanced, 4);
    EXPECT_EQ(renderer.lastFrame().instances, 16);
    // A draw without a mesh, or with an empty one, is skipped rather than drawn.
    InstancedDraw none = instanced(5);
    none.mesh = nullptr;
    renderer.instanceQueue().push(none);
    Mesh empty;
    InstancedDraw emptyMesh = instanced(5);
    emptyMesh.mesh = &empty;
    renderer.instanceQueue().push(emptyMesh);
    world.step(1.0f / 60);
    EXPECT_EQ(renderer.lastFrame().instanced, 0);
}

TEST_F(RenderFixture, OnlyVisibleRenderersWithAMeshAreDrawn) {
    addCamera(world);
    addCube(world, cube, {0, 0, 0}, nullptr, "drawn");
    addCube(world, cube, {0, 0, 0}, nullptr, "disabled").setEnabled(false);
    addCube(world, cube, {0, 0, 0}, nullptr, "inactive").object().setActive(false);
    addCube(world, nullptr, {0, 0, 0}, nullptr, "no mesh");
    world.createObject("renderer only").addComponent<MeshDrawer>();
    world.step(1.0f / 60);
    EXPECT_EQ(renderer.lastFrame().meshes, 1);
}

TEST_F(RenderFixture, TransparentDrawsComeAfterOpaqueOnesFarToNear) {
    addCamera(world, {0, 0, -10});
    Material glass("Transparent");
    Material tinted("Transparent");
    tinted.SetFloat("_Gloss", 1);
    addCube(world, cube, {0, 0, 0}, &glass, "near");
    addCube(world, cube, {0, 0, 2}, &tinted, "between");
    addCube(world, cube, {0, 0, 5}, &glass, "far");
    addCube(world, cube, {0, 0, 7}, &glass, "farthest");
    addCube(world, cube, {0, 0, 2});
    world.step(1.0f / 60);
    const FrameDescription& f = renderer.lastDescription();
    ASSERT_EQ(f.opaque.size(), 1u);
    // Far to near; only neighbours of one look share a draw, so the blending order stays.
    ASSERT_EQ(f.transparent.size(), 3u);
    EXPECT_EQ(f.transparent[0].count, 2u);
    EXPECT_EQ(f.transparent[1].material, &tinted);
    EXPECT_EQ(f.transparent[2].count, 1u);
    std::vector<float> order;
    for (const MeshBatch& b : f.transparent)
        for (size_t i = 0; i < b.count; ++i) order.push_back(f.instances[b.first + i].model[3].z);
    EXPECT_EQ(order, (std::vector<float>{7, 5, 2, 0}));
    EXPECT_EQ(renderer.lastFrame().meshes, 4);
    EXPECT_EQ(renderer.lastFrame().meshObjects, 5);
}

// Objects showing one mesh with materials that differ only in their main colour share one
// draw, each with its own matrix and colour; any other difference, or another mesh, does not.
TEST_F(RenderFixture, OpaqueObjectsOfOneMeshAndLookShareADraw) {
    renderer.setMergeMeshes(false);  // batches of one mesh only (merged ones below)
    addCamera(world);
    Material shared("Lit");
    shared.SetColor("_Color", {1, 0, 0, 1});
    auto other = cubeMesh(0.25f);
    MeshDrawer& a = addCube(world, cube, {-1, 0, 0}, &shared, "a");
    MeshDrawer& b = addCube(world, cube, {1, 0, 0}, &shared, "b");
    b.material()->SetColor("_Color", {0, 1, 0, 1});  // own copy, other tint
    MeshDrawer& glossy = addCube(world, cube, {0, 1, 0}, &shared, "glossy");
    glossy.material()->SetFloat("_Gloss", 0.5f);
    addCube(world, other, {0, 2, 0}, &shared, "small");
    addCube(world, cube, {2, 0, 0}, &shared, "c");
    addCube(world, cube, {3, 0, 0}, nullptr, "default look");
    world.step(1.0f / 60);
    const FrameDescription& f = renderer.lastDescription();
    ASSERT_EQ(f.opaque.size(), 4u);
    // Batches of a look stay together: a, b and c first (in the order met), then the small
    // cube with the same look, then the glossy one, then the default look.
    EXPECT_EQ(f.opaque[0].mesh, cube.get());
    ASSERT_EQ(f.opaque[0].count, 3u);
    EXPECT_EQ(f.opaque[1].mesh, other.get());
    EXPECT_EQ(f.opaque[2].material, glossy.renderMaterial());
    EXPECT_EQ(f.opaque[3].material, nullptr);
    const MeshInstance* first = &f.instances[f.opaque[0].first];
    EXPECT_EQ(first[0].model, a.transform().localToWorld());
    EXPECT_EQ(first[0].tint, Color(1, 0, 0, 1));
    EXPECT_EQ(first[1].tint, Color(0, 1, 0, 1));
    EXPECT_EQ(first[2].model[3].x, 2.0f);
    EXPECT_EQ(f.instances[f.opaque[3].first].tint, Color(0.8f, 0.8f, 0.8f, 1));
    EXPECT_EQ(renderer.lastFrame().meshObjects, 6);

    // Changes made later are seen: a float set to 0 is still a property of its own, a new main
    // colour only changes the tint, and back on the shared material the glossy cube joins the
    // others.
    glossy.material()->SetFloat("_Gloss", 0);
    b.material()->SetColor("_Color", {0, 0, 1, 1});
    world.step(1.0f / 60);
    EXPECT_EQ(renderer.lastDescription().opaque.size(), 4u);
    EXPECT_EQ(renderer.lastDescription().instances[1].tint, Color(0, 0, 1, 1));
    glossy.setSharedMaterial(&shared);
    world.step(1.0f / 60);
    EXPECT_EQ(renderer.lastDescription().opaque.size(), 3u);
    EXPECT_EQ(renderer.lastDescription().opaque[0].count, 4u);
}

// Different small meshes of one look are drawn together: neighbouring batches of the look
// become one merged batch whose objects name their own meshes, in the order the batches had.
// Large meshes, other looks, and what would pass the merged draw's vertex budget stay apart;
// see-through objects merge only with their neighbours in the far-to-near order.
TEST_F(RenderFixture, SmallMeshesOfOneLookAreMergedIntoOneDraw) {
    addCamera(world, {0, 0, -10});
    auto meshOf = [](size_t vertices) {
        auto m = std::make_shared<Mesh>();
        m->vertices.assign(vertices, Vec3(0));
        m->indices = {0, 1, 2};
        return m;
    };
    Material dirt("Lit"), other("Lit"), glass("Transparent"), tintedGlass("Transparent");
    tintedGlass.SetFloat("_RimPower", 4);
    dirt.SetColor("_Color", {1, 0, 0, 1});
    other.SetFloat("_Gloss", 1);
    auto small = cubeMesh(0.25f), large = meshOf(kMaxMergeMeshVertices + 1);
    addCube(world, cube, {0, 0, 0}, &dirt, "a");
    addCube(world, small, {1, 0, 0}, &dirt, "small");
    MeshDrawer& tinted = addCube(world, cube, {2, 0, 0}, &dirt, "b");
    tinted.material()->SetColor("_Color", {0, 1, 0, 1});  // same look, own tint
    addCube(world, large, {3, 0, 0}, &dirt, "large");
    addCube(world, small, {4, 0, 0}, &other, "other look");
    addCube(world, cube, {0, 0, 5}, &glass, "far glass");
    addCube(world, small, {0, 0, 4}, &glass, "glass");
    addCube(world, small, {0, 0, 3}, &tintedGlass, "other glass");
    addCube(world, small, {0, 0, 2}, &glass, "near glass");
    addCube(world, small, {5, 0, 0}, &other, "same mesh and look");
    world.step(1.0f / 60);

    const FrameDescription& f = renderer.lastDescription();
    ASSERT_EQ(f.opaque.size(), 3u);
    const MeshBatch& merged = f.opaque[0];
    EXPECT_TRUE(merged.merged);
    ASSERT_EQ(merged.count, 3u);
    EXPECT_EQ(f.instanceMeshes[merged.first], cube.get());
    EXPECT_EQ(f.instanceMeshes[merged.first + 1], cube.get());
    EXPECT_EQ(f.instanceMeshes[merged.first + 2], small.get());
    EXPECT_EQ(f.instances[merged.first + 1].tint, Color(0, 1, 0, 1));
    EXPECT_EQ(f.instances[merged.first + 2].model[3].x, 1.0f);
    EXPECT_FALSE(f.opaque[1].merged);
    EXPECT_EQ(f.opaque[1].mesh, large.get());
    EXPECT_FALSE(f.opaque[2].merged);  // one mesh: a plain batch
    EXPECT_EQ(f.opaque[2].count, 2u);
    // The first two see-through objects are neighbours far to near: one draw; another look
    // between splits the rest.
    ASSERT_EQ(f.transparent.size(), 3u);
    EXPECT_TRUE(f.transparent[0].merged);
    EXPECT_EQ(f.instanceMeshes[f.transparent[0].first], cube.get());
    EXPECT_EQ(f.instanceMeshes[f.transparent[0].first + 1], small.get());
    EXPECT_EQ(f.transparent[1].material, &tintedGlass);
    EXPECT_EQ(renderer.lastFrame().meshes, 6);
    EXPECT_EQ(renderer.lastFrame().meshObjects, 10);

    // Switched off, every mesh has its batch again.
    renderer.setMergeMeshes(false);
    world.step(1.0f / 60);
    EXPECT_EQ(renderer.lastDescription().opaque.size(), 4u);
    EXPECT_EQ(renderer.lastDescription().transparent.size(), 4u);
}

TEST_F(RenderFixture, AMergedDrawStaysWithinItsVertexBudget) {
    addCamera(world);
    const size_t perMesh = kMaxMergeMeshVertices;
    const size_t fit = kMaxMergedVertices / perMesh - 1;  // objects of the first mesh
    std::vector<std::shared_ptr<Mesh>> meshes;
    for (int i = 0; i < 3; ++i) {
        auto m = std::make_shared<Mesh>();
        m->vertices.assign(perMesh, Vec3(0));
        m->indices = {0, 1, 2};
        meshes.push_back(m);
    }
    Material look("Lit");
    for (size_t i = 0; i < fit; ++i) addCube(world, meshes[0], {0, 0, 0}, &look);
    addCube(world, meshes[1], {0, 0, 0}, &look);  // fills the budget exactly
    addCube(world, meshes[2], {0, 0, 0}, &look);  // one mesh too many
    world.step(1.0f / 60);
    const FrameDescription& f = renderer.lastDescription();
    ASSERT_EQ(f.opaque.size(), 2u);
    EXPECT_TRUE(f.opaque[0].merged);
    EXPECT_EQ(f.opaque[0].count, fit + 1);
    EXPECT_FALSE(f.opaque[1].merged);
    EXPECT_EQ(f.opaque[1].mesh, meshes[2].get());
}

TEST_F(RenderFixture, WithoutACameraOnlyTheUiIsDrawn) {
    addCube(world, cube, {0, 0, 0});
    Material sky("Sky");
    RenderGlobals::instance().skyMaterial = &sky;
    DrawList2D ui;
    ui.rect({0, 0}, {10, 10}, Color::white());
    renderer.setDrawList2D(&ui);
    renderer.instanceQueue().push(instanced(10));
    world.step(1.0f / 60);
    const DrawStats& s = renderer.lastFrame();
    EXPECT_EQ(s.sky + s.meshes + s.instanced, 0);
    EXPECT_EQ(s.uiBatches, 1);
}

TEST_F(RenderFixture, CameraThatRendersNoObjectsStillDrawsTheSky) {
    Camera& cam = addCamera(world);
    cam.drawMask = 0;
    addCube(world, cube, {0, 0, 0});
    Material sky("Sky");
    RenderGlobals::instance().skyMaterial = &sky;
    world.step(1.0f / 60);
    EXPECT_EQ(renderer.lastFrame().sky, 1);
    EXPECT_EQ(renderer.lastFrame().meshes, 0);
    // A solid-colour camera does not draw the sky.
    cam.clearMode = CameraClear::SolidColor;
    world.step(1.0f / 60);
    EXPECT_EQ(renderer.lastFrame().sky, 0);
}

TEST_F(RenderFixture, TheHighestDepthCameraDrawsTheScreen) {
    Camera& a = addCamera(world, {0, 0, -5});
    Camera& b = addCamera(world, {0, 0, -8});
    b.depth = 1;
    EXPECT_EQ(mainCamera(world), &b);
    b.setEnabled(false);
    EXPECT_EQ(mainCamera(world), &a);
}

TEST_F(RenderFixture, ParticleSourcesWithParticlesGetOneDrawEach) {
    addCamera(world);
    auto& o = world.createObject("sparks");
    Sparks& s1 = o.addComponent<Sparks>();
    Sparks& s2 = world.createObject("none").addComponent<Sparks>();
    s2.n = 0;
    world.step(1.0f / 60);
    EXPECT_EQ(renderer.lastFrame().particles, 1);
    s1.setEnabled(false);
    world.step(1.0f / 60);
    EXPECT_EQ(renderer.lastFrame().particles, 0);
}

// Quads of several textures share a draw, each naming its texture by a slot, until a batch
// would need more textures than one draw can read.
TEST(UiBatches, QuadsShareADrawUntilItsTextureSlotsRunOut) {
    Texture a, b;
    DrawList2D ui;
    ui.rect({0, 0}, {1, 1}, Color::white());
    ui.rect({0, 0}, {1, 1}, Color::white());
    ui.rect({0, 0}, {1, 1}, Color::white(), &a);
    ui.rect({0, 0}, {1, 1}, Color::white(), &a);
    ui.rect({0, 0}, {1, 1}, Color::white(), &b);
    ui.rect({0, 0}, {1, 1}, Color::white());
    std::vector<UiBatch> batches;
    std::vector<unsigned char> slots;
    batchQuads(ui.quads, batches, slots);
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].count, 6u);
    ASSERT_EQ(batches[0].textureCount, 3);
    EXPECT_EQ(batches[0].textures[0], nullptr);
    EXPECT_EQ(batches[0].textures[1], &a);
    EXPECT_EQ(batches[0].textures[2], &b);
    EXPECT_EQ(slots, (std::vector<unsigned char>{0, 0, 1, 1, 2, 0}));

    // One texture more than a draw reads starts the next batch at the quad that needs it; a
    // texture of the first batch met again there gets a slot of its own.
    std::vector<Texture> many(kUiTexturesPerBatch + 1);
    ui.clear();
    for (Texture& t : many) ui.rect({0, 0}, {1, 1}, Color::white(), &t);
    ui.rect({0, 0}, {1, 1}, Color::white(), &many[0]);
    batchQuads(ui.quads, batches, slots);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].count, static_cast<size_t>(kUiTexturesPerBatch));
    EXPECT_EQ(batches[1].first, static_cast<size_t>(kUiTexturesPerBatch));
    ASSERT_EQ(batches[1].textureCount, 2);
    EXPECT_EQ(batches[1].textures[0], &many[kUiTexturesPerBatch]);
    EXPECT_EQ(batches[1].textures[1], &many[0]);
    EXPECT_EQ(slots.back(), 1);

    batchQuads({}, batches, slots);
    EXPECT_TRUE(batches.empty());
    EXPECT_TRUE(slots.empty());
}

TEST_F(RenderFixture, VisualPulseDrawsEdgeQuadsUntilItFades) {
    addCamera(world);
    renderer.visualPulse().trigger(1.0f, 0.1f);
    world.step(0.05f);
    EXPECT_EQ(renderer.lastDescription().quads.size(), 4u);
    EXPECT_EQ(renderer.lastFrame().uiBatches, 1);
    world.step(0.06f);
    EXPECT_EQ(renderer.lastDescription().quads.size(), 0u);
    EXPECT_FALSE(renderer.visualPulse().active());
}

// ---- Materials -------------------------------------------------------------------------------

TEST(MaterialCopies, ChangingTheOwnCopyLeavesTheSharedMaterialAlone) {
    World world;
    Material shared("Lit");
    shared.SetColor("_Color", {1, 0, 0, 1});
    shared.SetFloat("_Reflectivity", 0.3f);
    auto mesh = cubeMesh();
    MeshDrawer& a = addCube(world, mesh, {0, 0, 0}, &shared, "a");
    MeshDrawer& b = addCube(world, mesh, {0, 0, 0}, &shared, "b");

    EXPECT_FALSE(a.hasOwnMaterial());
    EXPECT_EQ(a.renderMaterial(), &shared);
    Material* own = a.material();
    EXPECT_NE(own, &shared);
    EXPECT_EQ(a.material(), own);  // made once
    EXPECT_EQ(own->GetColor("_Color"), Color(1, 0, 0, 1));  // starts as a copy
    EXPECT_FLOAT_EQ(own->GetFloat("_Reflectivity"), 0.3f);
    own->SetColor("_Color", {0, 1, 0, 1});

    EXPECT_EQ(shared.GetColor("_Color"), Color(1, 0, 0, 1));
    EXPECT_EQ(a.renderMaterial(), own);
    EXPECT_EQ(b.renderMaterial(), &shared);

    // Changes to the shared material reach the others, not the own copy.
    shared.SetFloat("_Reflectivity", 0.9f);
    EXPECT_FLOAT_EQ(own->GetFloat("_Reflectivity"), 0.3f);

    // A new shared material replaces the copy.
    Material other("Unlit");
    a.setSharedMaterial(&other);
    EXPECT_FALSE(a.hasOwnMaterial());
    EXPECT_EQ(a.renderMaterial(), &other);
}

TEST(MaterialCopies, AnEmptySlotGivesADefaultLitCopy) {
    World world;
    MeshDrawer& r = world.createObject("r").addComponent<MeshDrawer>();
    EXPECT_EQ(r.renderMaterial(), nullptr);
    ASSERT_NE(r.material(), nullptr);
    EXPECT_EQ(r.material()->shader, "Lit");
}

TEST(MaterialProperties, UnsetPropertiesReadTheirFallbacks) {
    Material m;
    EXPECT_EQ(m.GetColor("_Color"), Color::white());
    EXPECT_FLOAT_EQ(m.GetFloat("_Exponent", 1.0f), 1.0f);
    EXPECT_EQ(m.GetTexture("_MainTex"), nullptr);
    Texture t;
    unsigned v = m.version;
    m.SetTexture("_MainTex", &t);
    EXPECT_EQ(m.GetTexture("_MainTex"), &t);
    EXPECT_GT(m.version, v);
    m.SetTexture("_MainTex", static_cast<const Texture*>(nullptr));
    EXPECT_EQ(m.GetTexture("_MainTex"), nullptr);
}

TEST(RenderGlobalsState, KeywordsColoursAndVectorsByName) {
    RenderGlobals& g = RenderGlobals::instance();
    g.reset();
    EXPECT_FALSE(g.isKeywordEnabled("FOG_ON"));
    g.enableKeyword("FOG_ON");
    g.enableKeyword("FOG_ON");
    g.disableKeyword("FOG_OFF");  // disabling an unknown keyword is harmless
    EXPECT_TRUE(g.isKeywordEnabled("FOG_ON"));
    EXPECT_EQ(g.keywords().size(), 1u);
    g.disableKeyword("FOG_ON");
    EXPECT_FALSE(g.isKeywordEnabled("FOG_ON"));

    EXPECT_EQ(g.getColor("_ShadowColor"), Color::clear());
    g.setColor("_ShadowColor", {0.2f, 0.1f, 0.3f, 1});
    EXPECT_EQ(g.getColor("_ShadowColor"), Color(0.2f, 0.1f, 0.3f, 1));
    g.setVector("_RimDir", {0, 1, -1, 0});
    EXPECT_EQ(g.getVector("_RimDir"), Vec4(0, 1, -1, 0));
    g.reset();
    EXPECT_FALSE(g.hasColor("_ShadowColor"));
}

TEST(RenderTypes, ComponentsAndAssetsAreRegisteredByName) {
    registerRenderTypes();
    for (const char* name : {"MeshDrawer", "MeshSlot", "Camera", "DirectionalLight", "Material", "CubeMap"})
        EXPECT_NE(Registry::instance().find(name), nullptr) << name;
    const TypeInfo* cam = Registry::instance().find("Camera");
    ASSERT_NE(cam, nullptr);
    EXPECT_NE(cam->findField("fieldOfView"), nullptr);
    EXPECT_NE(Registry::instance().find("MeshDrawer")->findField("sharedMaterial"), nullptr);
}

} // namespace
