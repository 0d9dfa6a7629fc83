// The GL renderer in a hidden window: a coloured cube shows up in the read-back frame, and a
// lit, fogged scene under a baked gradient sky is saved as a screenshot for a look by eye.
// Skipped when there is no display (run under `xvfb-run -a` to include them).
#ifdef ZORAZ_HAVE_DESKTOP
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "platform/core/world.h"
#include "platform/desktop/desktop_window.h"
#include "platform/desktop/gl_renderer.h"
#include "platform/render/cube_map.h"
#include "platform/render/draw2d.h"
#include "platform/render/material.h"
#include "platform/render/png.h"
#include "platform/render/render_globals.h"
#include "platform/render/texture.h"
#include "render_test_scene.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The system's GL driver, display connection and D-Bus client keep allocations for the life
// of the process (some in driver libraries unloaded at exit, which suppressions cannot name).
// Allocations made while a GL test runs are therefore not leak-checked; the renderer's own
// paths are leak-checked through the null renderer tests.
#define ZORAZ_LSAN_PAUSE() __lsan_disable()
#define ZORAZ_LSAN_RESUME() __lsan_enable()
#else
#define ZORAZ_LSAN_PAUSE() ((void)0)
#define ZORAZ_LSAN_RESUME() ((void)0)
#endif

using namespace engine;

namespace {

struct GlFixture : ::testing::Test {
    DesktopWindow window;
    GlRenderer renderer;
    World world;
    void SetUp() override {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
        ZORAZ_LSAN_PAUSE();
        paused_ = true;
        RenderGlobals::instance().reset();
        // A display server under heavy load can refuse a connection for a moment (the video
        // system then falls back to drawing nowhere); a few tries tell that from no display.
        bool opened = false;
        for (int attempt = 0; attempt < 4 && !opened; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250 * attempt));
            opened = window.open(270, 480, "zoraz GL test", true);
        }
        ASSERT_TRUE(opened);
        ASSERT_TRUE(renderer.init(window.drawableWidth(), window.drawableHeight(), window.isGles()));
        renderer.setPresentToWindow(false);
        world.addSystem(&renderer);
    }
    void TearDown() override {
        world.removeSystem(&renderer);
        RenderGlobals::instance().reset();
        if (paused_) ZORAZ_LSAN_RESUME();
    }
    bool paused_ = false;
    static const uint8_t* at(const std::vector<uint8_t>& px, int w, int x, int y) {
        return &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
    }
};

TEST_F(GlFixture, ColouredCubeIsReadBackOverTheBackground) {
    Camera& cam = rendertest::addCamera(world, {0, 0, -3});
    cam.clearMode = CameraClear::SolidColor;
    cam.backgroundColor = {0, 0, 1, 1};
    Material red("Unlit");
    red.SetColor("_Color", {1, 0, 0, 1});
    rendertest::addCube(world, rendertest::cubeMesh(), {0, 0, 0}, &red);
    world.step(1.0f / 60);
    EXPECT_EQ(renderer.lastFrame().meshes, 1);

    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(renderer.readPixels(px, w, h));
    ASSERT_EQ(w, renderer.width());
    const uint8_t* centre = at(px, w, w / 2, h / 2);
    EXPECT_GT(centre[0], 200);
    EXPECT_LT(centre[2], 50);
    const uint8_t* corner = at(px, w, 2, 2);
    EXPECT_LT(corner[0], 50);
    EXPECT_GT(corner[2], 200);
}

TEST_F(GlFixture, LitFoggedSceneUnderTheBakedSkyScreenshot) {
    RenderGlobals& g = RenderGlobals::instance();
    Material sky("Sky");
    sky.SetColor("_Color1", {0.95f, 0.75f, 0.55f, 1});  // bottom
    sky.SetColor("_Color2", {0.25f, 0.5f, 0.95f, 1});   // top
    sky.SetFloat("_Intensity", 1);
    sky.SetFloat("_Exponent", 0.8f);
    g.skyMaterial = &sky;
    g.ambientLight = {0.25f, 0.25f, 0.3f, 1};
    g.setColor("_ShadowColor", {0.15f, 0.05f, 0.25f, 1});
    g.setVector("_RimDir", {0, 1, 0, 0});
    g.enableKeyword("FOG_ON");
    g.fogColor = {0.95f, 0.75f, 0.55f, 1};
    g.fogStart = 4;
    g.fogEnd = 30;
    CubeMap reflection;
    reflection.size = 64;

    Camera& cam = rendertest::addCamera(world, {0, 2.5f, -5});
    rendertest::addSun(world);
    ASSERT_TRUE(cam.RenderToCubemap(reflection));
    g.reflection = &reflection;

    auto mesh = rendertest::cubeMesh();
    Material white("Lit");
    white.SetColor("_Color", {0.9f, 0.9f, 0.9f, 1});
    white.SetFloat("_Reflectivity", 0.25f);
    Material glass("Transparent");
    glass.SetColor("_Color", {0.3f, 1, 0.5f, 0.5f});
    rendertest::addCube(world, mesh, {0, 0, 0}, &white);
    rendertest::addCube(world, mesh, {-1.3f, 0, 1.5f}, &glass);
    // A row of instanced cubes running into the fog.
    InstancedDraw row;
    row.mesh = mesh.get();
    row.material = &white;
    for (int i = 0; i < 40; ++i) row.matrices.push_back(glm::translate(Mat4(1.0f), Vec3(1.8f, -0.5f, 1.5f * i)));
    renderer.instanceQueue().push(row);
    DrawList2D ui;
    ui.rect({10, 10}, {110, 40}, {1, 1, 1, 0.7f});
    renderer.setDrawList2D(&ui);
    world.step(1.0f / 60);

    const DrawStats& s = renderer.lastFrame();
    EXPECT_EQ(s.sky, 1);
    EXPECT_EQ(s.meshes, 2);
    EXPECT_EQ(s.instanced, 1);
    EXPECT_EQ(s.uiBatches, 1);
    EXPECT_EQ(s.cubeBakes, 1);

    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(renderer.readPixels(px, w, h));
    // Top rows show the top of the gradient (blue), the sun-facing cube is brighter than its
    // shadowed side would be with ambient alone.
    const uint8_t* top = at(px, w, w / 2, 1);
    EXPECT_GT(top[2], top[0]);
    std::string path = (std::filesystem::current_path() / "gl_lit_scene.png").string();
    EXPECT_TRUE(writePng(path, w, h, px)) << path;
}

// Drawing small meshes of one look from one merged buffer, and 2D quads of several textures in
// one draw, changes no pixel: the same scene drawn with and without merging reads back the
// same, shadows, tints, a changed mesh and see-through objects included.
TEST_F(GlFixture, MergedDrawsGiveTheSamePixelsAsOneDrawPerMesh) {
    Camera& cam = rendertest::addCamera(world, {0, 4, -6});
    cam.clearMode = CameraClear::SolidColor;
    cam.backgroundColor = {0.2f, 0.3f, 0.4f, 1};
    rendertest::addSun(world);
    RenderGlobals::instance().ambientLight = {0.3f, 0.3f, 0.3f, 1};
    Material ground("Lit"), dirt("Lit"), glass("Transparent");
    ground.SetColor("_Color", {0.8f, 0.8f, 0.8f, 1});
    dirt.SetColor("_Color", {0.5f, 0.3f, 0.1f, 1});
    dirt.SetColor("_MottleColor", {0.2f, 0.1f, 0, 0.6f});
    glass.SetColor("_Color", {0.3f, 1, 0.5f, 0.5f});
    rendertest::addCube(world, rendertest::cubeMesh(), {0, -0.1f, 0}, &ground).transform().setLocalScale({8, 0.2f, 8});
    std::vector<std::shared_ptr<Mesh>> pieces;
    for (int i = 0; i < 6; ++i) {
        pieces.push_back(rendertest::cubeMesh(0.2f + 0.05f * static_cast<float>(i)));
        MeshDrawer& d = rendertest::addCube(world, pieces.back(), {-2.5f + static_cast<float>(i), 0.6f, 0}, &dirt);
        d.transform().setEulerAngles({10.0f * static_cast<float>(i), 25, 0});
        if (i % 2) d.material()->SetColor("_Color", {0.3f, 0.5f, 0.1f, 1});
        rendertest::addCube(world, pieces.back(), {-2.5f + static_cast<float>(i), 0.4f, -1.5f - 0.3f * static_cast<float>(i)}, &glass);
    }
    Texture red, green;
    for (Texture* t : {&red, &green}) {
        t->width = t->height = 2;
        t->pixels.assign(16, 255);
    }
    for (int i = 0; i < 4; ++i) red.pixels[i * 4 + 1] = red.pixels[i * 4 + 2] = green.pixels[i * 4] = green.pixels[i * 4 + 2] = 0;
    DrawList2D ui;
    ui.rect({10, 10}, {60, 40}, {1, 1, 1, 0.8f}, &red);
    ui.rect({40, 20}, {90, 50}, {1, 1, 1, 0.8f}, &green);
    ui.rect({70, 30}, {120, 60}, {0.2f, 0.2f, 1, 0.6f});
    renderer.setDrawList2D(&ui);

    auto frame = [&](bool merge, std::vector<uint8_t>& px) {
        renderer.setMergeMeshes(merge);
        world.step(1.0f / 60);
        int w = 0, h = 0;
        EXPECT_TRUE(renderer.readPixels(px, w, h));
        return renderer.lastFrame();
    };
    std::vector<uint8_t> merged, apart;
    for (int round = 0; round < 2; ++round) {
        DrawStats m = frame(true, merged);
        DrawStats a = frame(false, apart);
        EXPECT_EQ(m.meshes, 3) << "ground, the dirt pieces, the glass pieces";
        EXPECT_EQ(a.meshes, 13);
        EXPECT_EQ(m.uiBatches, 1);
        ASSERT_EQ(merged.size(), apart.size());
        size_t differ = 0;
        for (size_t i = 0; i < merged.size(); i += 4) differ += std::memcmp(&merged[i], &apart[i], 4) != 0;
        EXPECT_EQ(differ, 0u) << "pixels that differ in round " << round;
        // Next round: a piece's mesh changes in place (as a deformed one does), merged again.
        for (Vec3& v : pieces[2]->vertices) v *= 1.3f;
        pieces[2]->markChanged();
    }
    // The 2D quads read their own textures: red under green under the plain blue one.
    int w = renderer.width();
    auto pixel = [&](int x, int yFromBottom) { return at(merged, w, x, renderer.height() - 1 - yFromBottom); };
    EXPECT_GT(pixel(20, 15)[0], 150);
    EXPECT_LT(pixel(20, 15)[1], 100);
    EXPECT_GT(pixel(55, 25)[1], 150);
    EXPECT_LT(pixel(55, 25)[0], 100);
}

// The sun's shadow map: the ground under a floating cube is darker than the open ground, and
// the frame is multisampled (edge pixels blend the two colours) unless asked not to be.
TEST_F(GlFixture, AFloatingCubeShadowsTheGroundAndEdgesAreSmoothed) {
    Camera& cam = rendertest::addCamera(world, {0, 6, -4});
    cam.clearMode = CameraClear::SolidColor;
    cam.backgroundColor = {0, 0, 1, 1};
    rendertest::addSun(world, {90, 0, 0});  // straight down
    RenderGlobals::instance().ambientLight = {0.3f, 0.3f, 0.3f, 1};
    auto mesh = rendertest::cubeMesh();
    Material white("Lit");
    white.SetColor("_Color", {0.8f, 0.8f, 0.8f, 1});
    white.SetFloat("_Reflectivity", 0);
    white.SetFloat("_CastShadows", 0);
    rendertest::addCube(world, mesh, {0, -0.1f, 0}, &white, "Ground").transform().setLocalScale({12, 0.2f, 12});
    Material red("Unlit");
    red.SetColor("_Color", {1, 0, 0, 1});
    rendertest::addCube(world, mesh, {0, 1.5f, 0}, &red);
    world.step(1.0f / 60);
    EXPECT_GT(renderer.samples(), 1);

    std::vector<uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(renderer.readPixels(px, w, h));
    Mat4 vp = cam.projectionMatrix(static_cast<float>(w) / static_cast<float>(h)) * cam.viewMatrix();
    auto pixel = [&](Vec3 p) {
        Vec4 c = vp * Vec4(p, 1);
        int x = static_cast<int>((c.x / c.w * 0.5f + 0.5f) * static_cast<float>(w));
        int y = static_cast<int>((0.5f - c.y / c.w * 0.5f) * static_cast<float>(h));  // rows top to bottom
        return at(px, w, std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
    };
    const uint8_t* shaded = pixel({0, 0, 0.3f});
    const uint8_t* open = pixel({2.5f, 0, 0.3f});
    EXPECT_LT(shaded[1] + 0, open[1] * 3 / 4) << int(shaded[1]) << " vs " << int(open[1]);

    // Along a row across the cube's left edge some pixels mix red and the ground.
    auto mixedOnRow = [&](const std::vector<uint8_t>& img) {
        const uint8_t* c = pixel({0, 1.5f, -0.5f});
        int row = static_cast<int>((c - img.data()) / 4) / w;
        int mixed = 0;
        for (int x = 0; x < w; ++x) {
            const uint8_t* p = at(img, w, x, row);
            // Pure red has no green and the grey ground no excess red: a blend has both.
            if (p[0] > p[1] + 30 && p[1] > 30) ++mixed;
        }
        return mixed;
    };
    EXPECT_GT(mixedOnRow(px), 0);
}

} // namespace
#endif
