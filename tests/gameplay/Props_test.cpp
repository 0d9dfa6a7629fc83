// The instanced grass (counts, the cap, seed stability, the draw) and the following camera.
#include "gameplay/Camera_Controller.h"
#include "gameplay/GrassRenderer.h"
#include "gameplay_fixture.h"
#include "platform/render/MeshSlot.h"
#include "platform/mesh/procedural.h"
#include "platform/render/Camera.h"
#include "platform/render/instancing.h"
#include "platform/render/null_renderer.h"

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
