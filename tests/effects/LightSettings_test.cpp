// Scene lighting: the sky gradient, fog keywords, ambient colour, the baked reflection cube
// map and what is (and is not) applied again when the active scene changes.
#include <gtest/gtest.h>

#include "effects/LightSettings.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/render/Camera.h"
#include "platform/render/null_renderer.h"
#include "platform/render/register_render_types.h"
#include "platform/render/render_globals.h"

using namespace engine;

namespace {

// The render globals are one process-wide instance, so every test shares g. It is reset on both
// sides of a test; otherwise keywords, ambient colour and sky material would leak into the next
// one.
struct LightFixture : ::testing::Test {
    World world;
    NullRenderer renderer;
    Material sky{"Sky"};
    CubeMap cube;
    CubeMap skyPicture;
    RenderGlobals& g = RenderGlobals::instance();

    void SetUp() override {
        registerRenderTypes();
        Registry::instance().add<LightSettings>();
        g.reset();
        Log::resetCounts();
        world.addSystem(&renderer);
        world.setBuildList({"scenes/Boot.scene.json", "scenes/Level1.scene.json"});
        // The builder reports success without creating anything, so both scenes start empty and
        // whatever the tests find was put there by them. Scene 1 exists only as a target for the
        // scene changes.
        world.setSceneBuilder([](World&, Scene&) { return true; });
        world.loadScene(0);
    }
    void TearDown() override {
        // The renderer is declared after the world and so is destroyed before it; unregistering it
        // here keeps the world from holding a pointer to a dead system.
        world.removeSystem(&renderer);
        g.reset();
    }
    // The fields are filled in after addComponent, which is early enough because the settings are
    // applied on the next world step. Callers must step once before checking anything.
    LightSettings& add(bool tint, bool fog) {
        auto& ls = world.createObject("Light Settings").addComponent<LightSettings>();
        ls.skyCacheMat.ptr = &sky;
        ls.skyCacheCube.ptr = &cube;
        ls.skyTexture.ptr = &skyPicture;
        ls.tintGradient = tint;
        ls.editorFog = fog;
        ls.skyTop = {0.1f, 0.4f, 0.9f, 1};
        ls.skyBottom = {0.9f, 0.8f, 0.6f, 1};
        ls.ambient = {0.3f, 0.3f, 0.35f, 1};
        ls.intensity = 1.5f;
        ls.exponent = 2.0f;
        ls.shadows = {0.2f, 0.1f, 0.4f, 1};
        return ls;
    }
};

TEST_F(LightFixture, FirstFrameAppliesTheSkyFogAmbientReflectionAndShadowColour) {
    struct Case { bool tint; bool fog; Color bottom, top; };
    const Color grey{0.5f, 0.5f, 0.5f, 1};
    // With tint off, both ends of the gradient are mid grey even though skyTop and skyBottom hold
    // colours. With it on, _Color1 takes the bottom colour and _Color2 the top.
    for (Case c : {Case{false, false, grey, grey}, Case{true, true, {0.9f, 0.8f, 0.6f, 1}, {0.1f, 0.4f, 0.9f, 1}}}) {
        g.reset();
        // The cube belongs to the fixture, so without this the second case would count 2 bakes
        // instead of 1.
        cube.bakeCount = 0;
        LightSettings& ls = add(c.tint, c.fog);
        world.step(1.0f / 60);
        SCOPED_TRACE(c.tint ? "tinted, fog" : "grey, no fog");
        EXPECT_EQ(sky.GetColor("_Color1"), c.bottom);
        EXPECT_EQ(sky.GetColor("_Color2"), c.top);
        EXPECT_FLOAT_EQ(sky.GetFloat("_Intensity"), 1.5f);
        EXPECT_FLOAT_EQ(sky.GetFloat("_Exponent"), 2.0f);
        EXPECT_EQ(sky.GetCubeMap("_Tex"), &skyPicture);
        EXPECT_EQ(g.isKeywordEnabled("FOG_ON"), c.fog);
        EXPECT_EQ(g.isKeywordEnabled("FOG_OFF"), !c.fog);
        EXPECT_EQ(g.skyMaterial, &sky);
        EXPECT_EQ(g.ambientLight, Color(0.3f, 0.3f, 0.35f, 1));
        EXPECT_EQ(g.reflection, &cube);
        EXPECT_EQ(cube.bakeCount, 1u);
        EXPECT_EQ(g.getColor("_ShadowColor"), Color(0.2f, 0.1f, 0.4f, 1));
        world.destroy(ls.object());
        // This step completes the destruction, so the second case does not run beside the first
        // case's settings.
        world.step(1.0f / 60);
    }
}

TEST_F(LightFixture, TheBakeCameraOnlySeesTheSkyAndIsGoneAtOnce) {
    add(false, false);
    world.step(1.0f / 60);
    EXPECT_EQ(world.findObject("CubemapCamera"), nullptr);
    EXPECT_EQ(world.findFirst<Camera>(), nullptr);
    EXPECT_EQ(renderer.lastFrame().cubeBakes, 1);  // counted with the frame it ran in
    world.step(1.0f / 60);
    EXPECT_EQ(renderer.lastFrame().cubeBakes, 0);  // not per frame
    EXPECT_EQ(cube.bakeCount, 1u);
}

TEST_F(LightFixture, ASceneChangeAppliesEverythingAgainExceptTheShadowColour) {
    LightSettings& ls = add(true, true);
    world.step(1.0f / 60);

    // Someone else changes the global state in between.
    Material otherSky("Sky");
    CubeMap otherCube;
    // Each value is moved away from what the settings applied; one left as it was would pass the
    // checks below even if nothing were applied again.
    g.skyMaterial = &otherSky;
    g.reflection = &otherCube;
    g.ambientLight = Color::black();
    g.disableKeyword("FOG_ON");
    g.enableKeyword("FOG_OFF");
    g.setColor("_ShadowColor", {1, 1, 1, 1});
    sky.SetColor("_Color1", Color::black());

    Scene* level = world.loadScene(1);
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(world.setActiveScene(*level));

    EXPECT_EQ(g.skyMaterial, &sky);
    EXPECT_EQ(g.reflection, &cube);
    EXPECT_EQ(g.ambientLight, ls.ambient);
    EXPECT_TRUE(g.isKeywordEnabled("FOG_ON"));
    EXPECT_FALSE(g.isKeywordEnabled("FOG_OFF"));
    EXPECT_EQ(sky.GetColor("_Color1"), ls.skyBottom);
    // One bake came from the first frame and one from the scene change.
    EXPECT_EQ(cube.bakeCount, 2u);
    // The white set above survives: the shadow colour is written on the first frame but not on a
    // scene change.
    EXPECT_EQ(g.getColor("_ShadowColor"), Color(1, 1, 1, 1));
}

TEST_F(LightFixture, DestroyedSettingsNoLongerReactToSceneChanges) {
    LightSettings& ls = add(false, false);
    world.step(1.0f / 60);
    world.destroy(ls.object());
    world.step(1.0f / 60);
    // The component has to take its handler off the event when it goes, or the event would call
    // into a destroyed object.
    EXPECT_TRUE(world.activeSceneChanged.empty());
    // Null serves as a marker here: a handler still listening would put the sky material back.
    g.skyMaterial = nullptr;
    Scene* level = world.loadScene(1);
    ASSERT_TRUE(world.setActiveScene(*level));
    EXPECT_EQ(g.skyMaterial, nullptr);
    EXPECT_EQ(cube.bakeCount, 1u);
}

TEST_F(LightFixture, EditsAreAppliedThroughTheChangeCallback) {
    LightSettings& ls = add(false, false);
    world.step(1.0f / 60);
    ls.tintGradient = true;
    ls.editorFog = true;
    // No step runs between the edits and the checks, so the callback alone has to apply the new
    // values, including a second bake.
    ls.OnValueChangedCallback();
    EXPECT_EQ(sky.GetColor("_Color2"), ls.skyTop);
    EXPECT_TRUE(g.isKeywordEnabled("FOG_ON"));
    EXPECT_EQ(cube.bakeCount, 2u);
}

TEST_F(LightFixture, MissingReferencesLeaveTheSkyAloneWithAWarning) {
    // The warning is expected, so it is kept off the console; it is still counted, as the last
    // check relies on.
    Log::setConsoleEnabled(false);
    auto& ls = world.createObject("bare").addComponent<LightSettings>();
    ls.ambient = {0.4f, 0.4f, 0.4f, 1};
    world.step(1.0f / 60);
    Log::setConsoleEnabled(true);
    EXPECT_EQ(g.skyMaterial, nullptr);
    EXPECT_EQ(g.reflection, nullptr);
    EXPECT_EQ(g.ambientLight, ls.ambient);
    EXPECT_TRUE(g.isKeywordEnabled("FOG_OFF"));
    // Three references are unset, yet they give a single warning between them, while ambient and
    // fog, which need none of them, are still applied.
    EXPECT_EQ(Log::warningCount(), 1);
}

} // namespace
