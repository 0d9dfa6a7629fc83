// The instanced grass (counts, the cap, seed stability, the draw) and the following camera.
#include "gameplay/Camera_Controller.h"
#include "gameplay/GrassRenderer.h"
#include "gameplay_fixture.h"
#include "platform/render/MeshSlot.h"
#include "platform/mesh/procedural.h"
#include "platform/render/Camera.h"
#include "platform/render/instancing.h"
#include "platform/render/null_renderer.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using engine::Vec3;

struct Props : gameplaytest::World {
    GrassRenderer& grass(engine::Vec2 size, float density, int seed = 1) {
        auto& g = make("Grass").addComponent<GrassRenderer>();
        g.Size = size;
        g.Density = density;
        g.Seed = seed;
        g.ScaleMin = {0.5f, 0.5f, 0.5f};
        g.ScaleMax = {1.5f, 2, 1.5f};
        g.RotationMax = {10, 360, 10};
        return g;
    }
};

TEST_F(Props, GrassCountIsTheFlooredAreaTimesDensityCappedAtOneDrawCall) {
    struct Case { engine::Vec2 size; float density; int count; };
    const Case cases[] = {
        {{0, 0}, 10, 0},       // the defaults: nothing
        {{10, 10}, 20, 1023},  // 2000 wanted
        {{0.3f, 0.3f}, 10, 0}, // floor(0.9)
        {{2, 3}, 10, 60},
        {{-2, 3}, 10, 0},      // a negative area is no grass, not a huge count
    };
    for (const Case& c : cases) {
        GrassRenderer& g = grass(c.size, c.density);
        g.Generate();
        EXPECT_EQ(g.InstanceCount(), c.count) << c.size.x << " x " << c.size.y << " at " << c.density;
    }
}

TEST_F(Props, TheSameSeedGivesTheSameGrassAndInstancesStayInsideTheArea) {
    GrassRenderer& a = grass({4, 6}, 10, 7);
    a.object().transform().setPosition({10, 1, 20});
    a.Generate();
    std::vector<engine::Mat4> first = a.Matrices();
    engine::Random::seed(999);  // whatever the game drew in between
    a.Generate();
    EXPECT_EQ(a.Matrices(), first);
    GrassRenderer& b = grass({4, 6}, 10, 8);
    b.object().transform().setPosition({10, 1, 20});
    b.Generate();
    EXPECT_NE(b.Matrices(), first);
    for (const engine::Mat4& m : first) {
        EXPECT_GE(m[3].x, 8.0f);
        EXPECT_LE(m[3].x, 12.0f);
        EXPECT_GE(m[3].z, 17.0f);
        EXPECT_LE(m[3].z, 23.0f);
        EXPECT_EQ(m[3].y, 1.0f);
    }
}

// The blades as drawn one after another from the seed, with nothing kept from earlier grass:
// what Generate must give whether or not it met the same settings before.
struct DrawnInPlace {
    std::vector<engine::Mat4> matrices;
    engine::RandomGenerator::State end;
};

DrawnInPlace drawInPlace(const GrassRenderer& g, size_t count) {
    engine::RandomGenerator random(static_cast<uint32_t>(g.Seed));
    DrawnInPlace d;
    const Vec3 p = g.transform().position();
    for (size_t i = 0; i < count; ++i) {
        float rx = random.range(-0.5f, 0.5f), rz = random.range(-0.5f, 0.5f);
        Vec3 s(random.range(g.ScaleMin.x, g.ScaleMax.x), random.range(g.ScaleMin.y, g.ScaleMax.y),
               random.range(g.ScaleMin.z, g.ScaleMax.z));
        Vec3 e(random.range(g.RotationMin.x, g.RotationMax.x), random.range(g.RotationMin.y, g.RotationMax.y),
               random.range(g.RotationMin.z, g.RotationMax.z));
        engine::Mat4 m = glm::translate(engine::Mat4(1.0f), Vec3(p.x + g.Size.x * rx, p.y, p.z + g.Size.y * rz));
        m = m * glm::mat4_cast(engine::quatFromEuler(e));
        m = glm::scale(m, s);
        d.matrices.push_back(m);
    }
    d.end = random.state();
    return d;
}

bool sameBits(const std::vector<engine::Mat4>& a, const std::vector<engine::Mat4>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]) == 0);
}

// Grass met again (the same settings in a later level) reuses what it drew the first time: the
// blades and the shared generator afterwards must be exactly those of drawing in place, wherever
// the grass stands, and any setting that differs, down to one bit, must draw anew.
TEST_F(Props, GrassMetAgainGivesExactlyTheBladesAndGeneratorStateOfDrawingInPlace) {
    struct Case {
        const char* what;
        void (*change)(GrassRenderer&);
        Vec3 position;
        int count;
    };
    const Case cases[] = {
        {"first", [](GrassRenderer&) {}, {10, 1, 20}, 240},
        {"again elsewhere", [](GrassRenderer&) {}, {-3.5f, 0.25f, -0.0f}, 240},
        {"again at zero", [](GrassRenderer&) {}, {-0.0f, 0, 0}, 240},
        {"next seed", [](GrassRenderer& g) { g.Seed = 8; }, {10, 1, 20}, 240},
        {"one bit more scale", [](GrassRenderer& g) { g.ScaleMax.y = std::nextafter(2.0f, 3.0f); }, {10, 1, 20}, 240},
        {"width and depth swapped", [](GrassRenderer& g) { g.Size = {6, 4}; }, {10, 1, 20}, 240},
        {"minus zero tilt", [](GrassRenderer& g) { g.RotationMin.x = -0.0f; }, {10, 1, 20}, 240},
        {"other rotation", [](GrassRenderer& g) { g.RotationMin.y = 90; }, {10, 1, 20}, 240},
        {"denser", [](GrassRenderer& g) { g.Density = 11; }, {10, 1, 20}, 264},
        {"first again", [](GrassRenderer&) {}, {0, 0, 0}, 240},
    };
    for (const Case& c : cases) {
        GrassRenderer& g = grass({4, 6}, 10, 7);
        c.change(g);
        g.object().transform().setPosition(c.position);
        engine::Random::seed(999);  // whatever the game drew before
        g.Generate();
        ASSERT_EQ(g.InstanceCount(), c.count) << c.what;
        const DrawnInPlace want = drawInPlace(g, static_cast<size_t>(c.count));
        EXPECT_TRUE(sameBits(g.Matrices(), want.matrices)) << c.what;
        EXPECT_EQ(engine::Random::shared().state(), want.end) << c.what;
    }

    // A setting changed on the same grass after it was met again.
    GrassRenderer& g = grass({4, 6}, 10, 7);
    g.Generate();
    g.ScaleMin.z = 0.75f;
    g.Generate();
    EXPECT_TRUE(sameBits(g.Matrices(), drawInPlace(g, 240).matrices));

    // More grass than a run keeps (40,000 blades): the oldest settings are let go, and drawn
    // again right.
    for (int seed = 100; seed < 140; ++seed) grass({10, 10}, 20, seed).Generate();
    GrassRenderer& first = grass({4, 6}, 10, 7);
    first.Generate();
    EXPECT_TRUE(sameBits(first.Matrices(), drawInPlace(first, 240).matrices));
    EXPECT_EQ(engine::Random::shared().state(), drawInPlace(first, 240).end);
}

// Grass of a scene read ahead has its blades drawn on the reading thread before the level
// starts: each grass then gives exactly the blades and generator state of drawing in place, and
// what the build reads otherwise (a template instance's own seed, a field with a problem) is
// drawn by the build, as without reading ahead.
TEST_F(Props, GrassOfASceneReadAheadIsDrawnBeforeItStartsExactlyAsInPlace) {
    engine::Storage::setDataFolder(dir);
    for (const char* folder : {"templates", "scenes"}) std::filesystem::create_directories(file(folder));
    write("templates/Tuft.template.json", R"({"root": {"name": "Tuft", "components": [
        {"type": "GrassRenderer", "fields": {"Seed": 5, "Size": [3, 2], "Density": 10, "ScaleMax": [1, 1.5, 1]}}]}})");
    const std::string meadow = R"({"type": "GrassRenderer", "fields": {"Seed": 31, "Size": [9, 80], "Density": 1.4,
        "RotationMin": [-8, 0, -8], "RotationMax": [8, 360, 8], "ScaleMin": [0.8, 0.6, 0.8], "ScaleMax": [1.4, 1.6, 1.4]}})";
    const std::string scene = "scenes/Grass.scene.json";
    write(scene, R"({"objects": [
        {"name": "Meadow", "position": [10, 1, 20], "components": [)" + meadow + R"(]},
        {"name": "MeadowAgain", "position": [-3.5, 0.25, 7], "components": [)" + meadow + R"(]},
        {"name": "Patch", "children": [{"name": "Sparse", "components": [
            {"type": "GrassRenderer", "fields": {"Seed": -2, "Size": [1.5, 2], "Density": 3.3, "RotationMax": [0, 90, 0]}}]}]},
        {"name": "Bare", "components": [{"type": "GrassRenderer"}]},
        {"name": "Thick", "components": [{"type": "GrassRenderer", "fields": {"Seed": 9, "Size": [4, 4], "Density": "lots"}}]},
        {"template": "templates/Tuft.template.json", "name": "TuftAsIs"},
        {"template": "templates/Tuft.template.json", "name": "TuftReseeded",
         "components": [{"type": "GrassRenderer", "fields": {"Seed": 6}}]}]})");

    engine::readSceneAhead(scene);
    engine::World level;
    level.setBuildList({scene});
    std::string problems;
    level.setSceneBuilder([&problems](engine::World& w, engine::Scene& s) {
        for (const engine::Problem& p : engine::buildSceneChecked(w, s)) problems += p.text() + "\n";
        return true;
    });
    ASSERT_NE(level.loadScene(0), nullptr);
    EXPECT_NE(problems.find("objects[4].components[0].fields.Density"), std::string::npos) << problems;
    // Meadow (met twice), Sparse and the template's own tuft; nothing for the bare one.
    EXPECT_EQ(GrassRenderer::KeptSettingsCount(), 3u) << "drawn ahead, before any grass started";
    level.step(1 / 60.f);
    // The build drew Thick (with its default density) and the reseeded tuft, nothing else again.
    EXPECT_EQ(GrassRenderer::KeptSettingsCount(), 5u);

    const std::vector<GrassRenderer*>& all = level.componentsOf<GrassRenderer>();
    ASSERT_EQ(all.size(), 7u);
    for (GrassRenderer* g : all) {
        SCOPED_TRACE(g->object().name());
        EXPECT_EQ(g->InstanceCount() == 0, g->object().name() == "Bare");
        const std::vector<engine::Mat4> started = g->Matrices();
        engine::Random::seed(999);  // whatever the game drew before
        g->Generate();
        const DrawnInPlace want = drawInPlace(*g, static_cast<size_t>(g->InstanceCount()));
        EXPECT_TRUE(sameBits(started, want.matrices));
        EXPECT_TRUE(sameBits(g->Matrices(), want.matrices));
        if (g->InstanceCount() > 0) {
            EXPECT_EQ(engine::Random::shared().state(), want.end);
        }
    }
}

TEST_F(Props, GrassIsDrawnEveryFrameInOneInstancedCallAndIgnoresLaterMoves) {
    auto& blade = make("Blade").addComponent<engine::MeshSlot>();
    blade.sharedMesh = std::make_shared<engine::Mesh>(engine::procedural::grassBlade(0.1f, 0.5f, 3, 0.1f));
    GrassRenderer& g = grass({10, 10}, 20);
    g.Mesh = &blade;
    engine::NullRenderer renderer{100, 200};
    world->addSystem(&renderer);
    make("Camera").addComponent<engine::Camera>();
    frame();  // generated on the first frame
    ASSERT_EQ(g.InstanceCount(), 1023);
    EXPECT_EQ(renderer.lastFrame().instanced, 1);
    EXPECT_EQ(renderer.lastFrame().instances, 1023);
    std::vector<engine::Mat4> before = g.Matrices();
    g.object().transform().setPosition({50, 0, 0});
    frame();
    EXPECT_EQ(g.Matrices(), before);
    EXPECT_EQ(renderer.lastFrame().instanced, 1) << "queued again every frame";
    world->removeSystem(&renderer);
}

// Grass of a world without a renderer queues nothing that a later world's renderer would draw
// (both worlds count frames from the same start).
TEST_F(Props, GrassOfAWorldWithoutARendererIsNotDrawnByTheNextWorld) {
    auto& blade = make("Blade").addComponent<engine::MeshSlot>();
    blade.sharedMesh = std::make_shared<engine::Mesh>(engine::procedural::grassBlade(0.1f, 0.5f, 3, 0.1f));
    grass({10, 10}, 20).Mesh = &blade;
    frame();
    world.reset();

    engine::World next;
    engine::NullRenderer renderer{100, 200};
    next.addSystem(&renderer);
    next.createObject("Camera").addComponent<engine::Camera>();
    next.step(1 / 60.f);
    EXPECT_EQ(renderer.lastFrame().instanced, 0);
    EXPECT_EQ(renderer.lastFrame().instances, 0);
    next.removeSystem(&renderer);
}

TEST_F(Props, TheCameraKeepsItsFirstFrameOffsetFromTheTarget) {
    auto& target = make("Target");
    target.transform().setPosition({1, 0, 2});
    auto& cam = make("Camera");
    cam.transform().setPosition({1, 4, -4});
    cam.transform().setEulerAngles({20, 0, 0});
    cam.addComponent<Camera_Controller>().Target = &target;
    frame();
    target.transform().setPosition({3, 1, 30});
    frame();
    EXPECT_EQ(cam.transform().position(), Vec3(3, 5, 24));
    EXPECT_NEAR(cam.transform().eulerAngles().x, 20.0f, 1e-3f);
}

} // namespace
