// The small effects: fades that restart, the forward nudge, blink timings (also for a blink
// created late), tints, the rim direction, popups that hop and go, damage texts and colours,
// the shared generator's reseeding, and the random poser parameter.
#include <set>

#include "../gameplay/gameplay_fixture.h"
#include "effects/DamagePopup.h"
#include "effects/FadeInFx.h"
#include "effects/LocalMoveFx.h"
#include "effects/MaterialBlink.h"
#include "effects/MaterialColor.h"
#include "effects/Popup.h"
#include "effects/RandomAnimatorParam.h"
#include "effects/RimLight.h"
#include "gameplay/TrackPopups.h"
#include "platform/core/random.h"
#include "platform/render/MeshDrawer.h"
#include "platform/render/render_globals.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/WorldLabel.h"

namespace {

using engine::Color;
using engine::Vec3;

struct Effects : gameplaytest::World {
    engine::Tweens tweens;
    engine::Material shared{"Lit"};
    void SetUp() override {
        World::SetUp();
        world->addSystem(&tweens);
        engine::RenderGlobals::instance().reset();
    }
    void TearDown() override {
        engine::RenderGlobals::instance().reset();
        World::TearDown();
    }
    engine::SceneObject& drawn(const std::string& name) {
        auto& o = make(name);
        o.addComponent<engine::MeshDrawer>().setSharedMaterial(&shared);
        return o;
    }
    DamagePopup& damagePopup() {
        auto& o = make("Popup");
        auto& label = o.addComponent<engine::WorldLabel>();
        auto& p = o.addComponent<DamagePopup>();
        p.TextMesh.reset(&label);
        return p;
    }
};

TEST_F(Effects, FadeInStartsFromZeroOnEveryEnablingForImagesThenLabels) {
    auto& panel = make("Panel");
    panel.setActive(false);
    auto& img = panel.addComponent<engine::Image>();
    img.color = {0.2f, 0.4f, 0.6f, 1};
    auto& text = make("Text", &panel).addComponent<engine::Label>();
    auto& fx = panel.addComponent<FadeInFx>();
    fx.Duration = 0.5f;
    fx.Delay = 0.1f;
    panel.setActive(true);
    frame();  // enabled: both start from 0
    EXPECT_FLOAT_EQ(img.color.a, 0);
    EXPECT_EQ(img.color.r, 0.2f);
    frames(60);
    EXPECT_FLOAT_EQ(img.color.a, 1);
    EXPECT_FLOAT_EQ(text.color.a, 1);
    // Half way through, switched off and on again: it starts over from 0.
    panel.setActive(false);
    panel.setActive(true);
    frames(15);  // 0.25 s: delay plus a little
    float mid = img.color.a;
    EXPECT_GT(mid, 0);
    EXPECT_LT(mid, 0.9f);
    panel.setActive(false);
    panel.setActive(true);
    EXPECT_FLOAT_EQ(img.color.a, 0);
    EXPECT_FLOAT_EQ(text.color.a, 0);
    frames(60);
    EXPECT_FLOAT_EQ(img.color.a, 1);
}

struct NoTweens : gameplaytest::World {};

TEST_F(NoTweens, FadeInWithoutATweenSystemShowsThePanelAtFullAlpha) {
    auto& panel = make("Panel");
    panel.setActive(false);
    auto& img = panel.addComponent<engine::Image>();
    img.color.a = 0.3f;
    panel.addComponent<FadeInFx>();
    engine::Log::resetCounts();
    panel.setActive(true);
    frame();
    EXPECT_EQ(img.color.a, 1);
    EXPECT_EQ(engine::Log::errorCount(), 0);
}

TEST_F(Effects, LocalMoveAddsFiftyForwardOnEveryEnabling) {
    auto& o = make("Card");
    o.transform().setLocalEulerAngles({0, 90, 0});  // forward is +x
    o.transform().setLocalPosition({1, 2, 3});
    o.addComponent<LocalMoveFx>();
    frame();
    EXPECT_NEAR(o.transform().localPosition().x, 51, 1e-4f);
    o.setActive(false);
    o.setActive(true);
    EXPECT_NEAR(o.transform().localPosition().x, 101, 1e-4f);
    EXPECT_NEAR(o.transform().localPosition().z, 3, 1e-4f);
}

// The colour shown at each of the given frame times (seconds since the game began).
std::vector<bool> onAt(Effects& t, MaterialBlink& blink, int frames) {
    std::vector<bool> out;
    for (int i = 0; i < frames; ++i) {
        t.frame();
        out.push_back(blink.getComponent<engine::MeshDrawer>()->renderMaterial()->GetColor("_Tint") == blink.OnColor);
    }
    return out;
}

TEST_F(Effects, BlinkShowsOnForOffDurationAndOffForOnDuration) {
    struct Case { float on, off; bool startState; int onFrames, offFrames; };
    // OnDuration 1 / OffDuration 0.2 starting set: the on colour stays 0.2 s, the off colour 1 s.
    const Case cases[] = {{1.0f, 0.2f, true, 12, 60}, {0.5f, 0.5f, true, 30, 30}, {0.2f, 1.0f, false, 60, 12}};
    for (const Case& c : cases) {
        auto& o = drawn("Light");
        auto& b = o.addComponent<MaterialBlink>();
        b.OnDuration = c.on;
        b.OffDuration = c.off;
        b.State = c.startState;
        b.ColorProperty = "_Tint";
        b.OnColor = {1, 1, 0, 1};
        b.OffColor = {0, 0, 1, 1};
        frame();  // first frame: picks up the material, switches at time 0
        std::vector<bool> seen = onAt(*this, b, 300);
        // Run lengths after the first switch.
        std::vector<std::pair<bool, int>> runs;
        for (bool s : seen) {
            if (runs.empty() || runs.back().first != s) runs.push_back({s, 0});
            ++runs.back().second;
        }
        // A light made after game time 0 first flips once a frame until it has caught up.
        size_t first = 1;
        while (first < runs.size() && runs[first].second == 1) ++first;
        ++first;  // the run during which it caught up is cut short
        ASSERT_GE(runs.size(), first + 3);
        for (size_t i = first; i + 1 < runs.size(); ++i)
            EXPECT_NEAR(runs[i].second, runs[i].first ? c.onFrames : c.offFrames, 1)
                << c.on << "/" << c.off << " run " << i << (runs[i].first ? " on" : " off");
        world->destroy(o);
        frame();
    }
}

TEST_F(Effects, ABlinkCreatedLateSwitchesEveryFrameUntilItCatchesUp) {
    frames(60);  // one second of game time before the light exists
    auto& o = drawn("Late");
    auto& b = o.addComponent<MaterialBlink>();
    b.OnDuration = b.OffDuration = 0.25f;
    b.State = true;
    std::vector<bool> states;
    for (int i = 0; i < 8; ++i) {
        frame();
        states.push_back(b.State);
    }
    // Its schedule starts at 0: 0, 0.25, 0.5, 0.75, 1.0 are all past, so it flips on each of
    // the first frames, then settles into quarter-second steps.
    EXPECT_NE(states[0], states[1]);
    EXPECT_NE(states[1], states[2]);
    EXPECT_NE(states[2], states[3]);
    EXPECT_GE(b.NextSwitch(), world->time().time);
    EXPECT_EQ(states[5], states[6]);
}

TEST_F(Effects, MaterialColorTintsOnlyItsOwnCopy) {
    shared.SetColor("_Color", Color::white());
    auto& a = drawn("A");
    a.addComponent<MaterialColor>().Color = {1, 0, 0, 1};
    auto& b = drawn("B");
    frame();
    EXPECT_EQ(a.getComponent<engine::MeshDrawer>()->renderMaterial()->GetColor("_Color"), Color(1, 0, 0, 1));
    EXPECT_EQ(b.getComponent<engine::MeshDrawer>()->renderMaterial()->GetColor("_Color"), Color::white());
    EXPECT_EQ(shared.GetColor("_Color"), Color::white());
}

TEST_F(Effects, RimLightFollowsTheObjectsForwardEveryFrame) {
    auto& o = make("Rim");
    o.addComponent<RimLight>();
    o.transform().setLocalEulerAngles({0, 90, 0});
    frame();
    engine::Vec4 v = engine::RenderGlobals::instance().getVector("_RimDir");
    EXPECT_NEAR(v.x, 1, 1e-5f);
    EXPECT_NEAR(v.z, 0, 1e-5f);
    EXPECT_EQ(v.w, 0);
    o.transform().setLocalEulerAngles({0, 0, 0});
    frame();
    EXPECT_NEAR(engine::RenderGlobals::instance().getVector("_RimDir").z, 1, 1e-5f);
}

TEST_F(Effects, PopupHopsUpThenGoesAfterItsFloatTime) {
    auto& o = make("Popup");
    o.transform().setPosition({1, 0, 2});
    auto& p = o.addComponent<Popup>();
    p.ExtraY = 2;
    p.Duration = 0.5f;
    p.FloatDuration = 1;
    p.JumpPower = 3;
    engine::Ref<engine::SceneObject> ref(&o);
    float highest = 0;
    for (int i = 0; i < 30; ++i) {
        frame();
        highest = std::max(highest, o.transform().position().y);
    }
    EXPECT_GT(highest, 2.5f);  // the hop goes above the end point
    frame();
    EXPECT_NEAR(o.transform().position().y, 2, 1e-4f);
    EXPECT_EQ(o.transform().position().x, 1);
    frames(55);
    EXPECT_TRUE(ref);
    frames(10);
    EXPECT_FALSE(ref);
}

TEST_F(Effects, DamageTextsAndColours) {
    struct Case { float damage; const char* text; int colour; };  // 0 regular, 1 positive, 2 negative
    const Case cases[] = {{2.7f, "+2", 1}, {-2.7f, "-2", 2}, {0.4f, "+0", 1}, {0, "0", 0}, {-0.4f, "0", 2},
                          {1234.9f, "+1234", 1}};
    DamagePopup& p = damagePopup();
    const Color colours[] = {p.RegularColor, p.PositiveColor, p.NegativeColor};
    for (const Case& c : cases) {
        p.Show(c.damage, true, true);
        EXPECT_EQ(p.TextMesh->text, c.text) << c.damage;
        EXPECT_EQ(p.TextMesh->color, colours[c.colour]) << c.damage;
    }
    p.Show(std::string("Clean!"));
    EXPECT_EQ(p.TextMesh->text, "Clean!");
    EXPECT_EQ(p.TextMesh->color, p.PositiveColor);
}

TEST_F(Effects, DamagePopupReseedsTheSharedGeneratorFromItself) {
    engine::Random::seed(42);
    // What the popup does: a seed in [0, 1000) from the generator, then its three offsets.
    engine::RandomGenerator expect(42);
    const auto seed = static_cast<std::uint32_t>(expect.range(0, 1000));
    expect.seed(seed);
    const float rx = expect.range(-0.3f, 0.3f), ry = expect.range(-0.3f, 0.3f), rz = expect.range(-0.3f, 0.3f);
    const float nextDraw = expect.value();
    DamagePopup& p = damagePopup();
    p.object().transform().setPosition({0, 0, 0});
    frame();
    EXPECT_EQ(engine::Random::value(), nextDraw);  // every later draw follows the reseeded sequence
    frames(40);
    Vec3 end = p.object().transform().position();
    EXPECT_FLOAT_EQ(end.x, rx);
    EXPECT_FLOAT_EQ(end.y, p.ExtraY + ry);
    EXPECT_FLOAT_EQ(end.z, rz);
}

TEST_F(Effects, RandomAnimatorParamDrawsInItsRangeOnEachEntry) {
    auto& o = make("Anim");
    o.setActive(false);  // filled in before it wakes, as scene data does
    auto& poser = o.addComponent<engine::Poser>();
    poser.states = {"Idle", "Wave"};
    auto& r = o.addComponent<RandomAnimatorParam>();
    r.min = 2;
    r.max = 3;
    r.state = "Wave";
    o.setActive(true);
    frame();
    poser.Play("Idle");
    EXPECT_EQ(poser.GetFloat("Random"), 0);
    std::set<float> seen;
    for (int i = 0; i < 20; ++i) {
        poser.Play("Wave");
        float v = poser.GetFloat("Random");
        EXPECT_GE(v, 2);
        EXPECT_LE(v, 3);
        seen.insert(v);
    }
    EXPECT_GT(seen.size(), 10u);
}

TEST(TrackPopupsText, SpeedChangeOfAGateCurve) {
    struct Case { float end; const char* text; };
    const Case cases[] = {{1.2f, "+20%"}, {0.9f, "-10%"}, {1.0f, "0%"}, {2.0f, "+100%"}, {NAN, "0%"}};
    for (const Case& c : cases) EXPECT_EQ(TrackPopups::SpeedChangeText(c.end), c.text) << c.end;
}

} // namespace
