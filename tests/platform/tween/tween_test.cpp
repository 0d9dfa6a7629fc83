// Eases, and tweens: delays, completion, loops, kills with and without completing, destroyed
// targets, callbacks that start or kill tweens, the typed helpers and the scale shake.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/reflect/registry.h"
#include "platform/tween/Ease.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/ui_tweens.h"
#include "platform/ui/ui_types.h"

using namespace engine;

TEST(Ease, EndpointsMidpointsAndOvershoot) {
    // One row per ease. An In ease and its Out partner mirror each other, so their midpoints add
    // up to 1, for example InQuad 0.25 and OutQuad 0.75, or InBounce 0.234375 and OutBounce
    // 0.765625.
    struct Case {
        Ease ease;
        float mid;  // value at 0.5
    };
    const Case cases[] = {
        {Ease::Linear, 0.5f},      {Ease::InQuad, 0.25f},     {Ease::OutQuad, 0.75f},   {Ease::InOutQuad, 0.5f},
        {Ease::InCubic, 0.125f},   {Ease::OutCubic, 0.875f},  {Ease::InOutCubic, 0.5f}, {Ease::InSine, 1 - std::sqrt(0.5f)},
        {Ease::OutSine, std::sqrt(0.5f)}, {Ease::InOutSine, 0.5f}, {Ease::InBack, -0.0876975f}, {Ease::OutBack, 1.0876975f},
        {Ease::InOutBack, 0.5f},   {Ease::OutBounce, 0.765625f}, {Ease::InBounce, 0.234375f}, {Ease::InOutBounce, 0.5f},
        {Ease::InElastic, -0.015625f}, {Ease::OutElastic, 1.015625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        // Both ends are compared exactly, without a tolerance, because the tween tests below
        // expect finished values to equal the end value exactly.
        EXPECT_EQ(evaluateEase(c.ease, 0), 0.0f);
        EXPECT_EQ(evaluateEase(c.ease, 1), 1.0f);
        EXPECT_NEAR(evaluateEase(c.ease, 0.5f), c.mid, 1e-4f);
        // Out of range and not-a-number inputs are clamped.
        EXPECT_EQ(evaluateEase(c.ease, -3), 0.0f);
        EXPECT_EQ(evaluateEase(c.ease, 7), 1.0f);
        EXPECT_EQ(evaluateEase(c.ease, std::nanf("")), 0.0f);
    }
    // OutBack overshoots above 1 before settling; InBack dips below 0 first.
    float peak = 0;
    // Samples the curve in steps of 0.01, so the peak is found without relying on where it lies.
    // The two bounds then pin the overshoot to about 10 percent.
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, evaluateEase(Ease::OutBack, i / 100.0f));
    EXPECT_GT(peak, 1.09f);
    EXPECT_LT(peak, 1.11f);
    EXPECT_LT(evaluateEase(Ease::InBack, 0.3f), 0);
    // OutBounce touches 1 at each bounce and never exceeds it.
    for (int i = 0; i <= 100; ++i) EXPECT_LE(evaluateEase(Ease::OutBounce, i / 100.0f), 1.0f + 1e-6f);
    EXPECT_NEAR(evaluateEase(Ease::OutBounce, 1 / 2.75f), 1.0f, 1e-5f);
    EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

namespace {

// A minimal tween target: a component with one float that the tests can read and write directly.
class Holder : public Component {
    ENGINE_REFLECT(Holder)
public:
    float v = 0;
};
void Holder::reflect(TypeBuilder<Holder>&) {}

// Gives each test a world with one loaded scene, a tween system added to it and an object carrying
// a Holder. The world owns the object and the component, so obj and holder are plain pointers that
// stop being valid once the object is destroyed.
struct TweenFixture : ::testing::Test {
    void SetUp() override {
        registerUiTypes();
        Registry::instance().add<Holder>();
        // The error count is shared by the whole program, so it is reset here to let tests compare
        // errorCount() with exact numbers.
        Log::resetCounts();
        Log::setConsoleEnabled(false);
        world.setBuildList({"scenes/Test.scene.json"});
        // The builder succeeds without adding anything, so the scene starts empty and its content
        // does not depend on the listed path.
        world.setSceneBuilder([](World&, Scene&) { return true; });
        world.loadScene(0);
        world.addSystem(&tweens);
        obj = &world.createObject("Thing");
        holder = &obj->addComponent<Holder>();
    }
    // The console switch outlives the fixture, so it is turned back on for tests that run
    // afterwards.
    void TearDown() override { Log::setConsoleEnabled(true); }
    // Tweens the Holder's v from its current value to end. The lambdas copy the pointer h, so they
    // stay usable after this function returns, but only while the component exists.
    TweenHandle tweenV(float end, float dur) {
        Holder* h = holder;
        return Tweens::to(*h, [h] { return h->v; }, [h](float x) { h->v = x; }, end, dur);
    }
    World world;
    Tweens tweens;
    SceneObject* obj = nullptr;
    Holder* holder = nullptr;
};

} // namespace

TEST_F(TweenFixture, DelayStartValueAndCompletion) {
    holder->v = 2;
    int completed = 0, updates = 0;
    tweenV(10, 1).setEase(Ease::Linear).setDelay(0.5f).onUpdate([&] { ++updates; }).onComplete([&] { ++completed; });
    holder->v = 4;  // the start value is read when the delay is over
    tweens.step(0.25f);
    EXPECT_EQ(holder->v, 4);
    EXPECT_EQ(updates, 0);
    tweens.step(0.5f);  // 0.25 s into the tween
    EXPECT_NEAR(holder->v, 4 + 6 * 0.25f, 1e-5f);
    // Time left over from the delay counts towards the tween: 1.25 s in total minus the 0.5 s
    // delay puts it at 0.75.
    tweens.step(0.5f);
    EXPECT_NEAR(holder->v, 4 + 6 * 0.75f, 1e-5f);
    EXPECT_EQ(completed, 0);
    tweens.step(10);  // an overlong frame lands exactly on the end
    EXPECT_EQ(holder->v, 10);
    EXPECT_EQ(completed, 1);
    // The step spent entirely in the delay gives no update. The two partial steps and the
    // finishing one do.
    EXPECT_EQ(updates, 3);
    tweens.step(1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(tweens.activeCount(), 0u);
}

TEST_F(TweenFixture, DefaultEaseIsOutQuadAndZeroDurationCompletesAtOnce) {
    tweenV(1, 1);
    tweens.step(0.5f);
    EXPECT_NEAR(holder->v, 0.75f, 1e-5f);
    bool done = false;
    Holder* h = holder;
    // value() takes its start as an argument, here 3, and so needs no getter. The callback is
    // attached after the call returns, so completion has to wait for a step, even one of zero
    // length.
    Tweens::value(*holder, 3, 8, 0, [h](float x) { h->v = x; }).onComplete([&] { done = true; });
    tweens.step(0);
    EXPECT_TRUE(done);
    EXPECT_EQ(holder->v, 8);
}

TEST_F(TweenFixture, KillWithAndWithoutCompleting) {
    int completed = 0;
    tweenV(10, 1).setEase(Ease::Linear).onComplete([&] { ++completed; });
    tweens.step(0.3f);
    // kill() returns how many tweens it stopped. At 0.3 s a linear tween from 0 to 10 stands at 3.
    EXPECT_EQ(Tweens::kill(*holder, false), 1);
    EXPECT_NEAR(holder->v, 3, 1e-5f);  // stays where it was
    tweens.step(1);
    EXPECT_NEAR(holder->v, 3, 1e-5f);
    EXPECT_EQ(completed, 0);

    auto h = tweenV(20, 1).setDelay(5).onComplete([&] { ++completed; });
    EXPECT_TRUE(h.isActive());
    EXPECT_EQ(Tweens::kill(*holder, true), 1);  // not even started: jumps to the end
    EXPECT_EQ(holder->v, 20);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(h.isActive());
    h.kill(true);  // a finished handle does nothing
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tweens::kill(*holder, true), 0);
}

TEST_F(TweenFixture, KillOnlyTouchesTheGivenTarget) {
    auto& other = world.createObject("Other").addComponent<Holder>();
    Holder* o = &other;
    tweenV(10, 1).setEase(Ease::Linear);
    Tweens::to(other, [o] { return o->v; }, [o](float x) { o->v = x; }, 10, 1).setEase(Ease::Linear);
    Tweens::scale(obj->transform(), {2, 2, 2}, 1).setEase(Ease::Linear);
    // Called without the second argument, kill() does not complete: v stays at 0 instead of
    // jumping to 10.
    Tweens::kill(*holder);
    tweens.step(0.5f);
    EXPECT_EQ(holder->v, 0);
    EXPECT_NEAR(other.v, 5, 1e-5f);
    EXPECT_NEAR(obj->transform().localScale().x, 1.5f, 1e-5f);
    // Killing by object takes its transform's tweens too.
    EXPECT_EQ(Tweens::kill(*obj, false), 1);
    tweens.step(0.5f);
    EXPECT_NEAR(obj->transform().localScale().x, 1.5f, 1e-5f);
}

TEST_F(TweenFixture, DestroyedTargetIsDroppedSilently) {
    bool completed = false;
    Holder* h = holder;
    tweenV(10, 1).onComplete([&] { completed = true; });
    // This callback writes through the component pointer, so running it after the object is gone
    // would touch freed memory.
    Tweens::scale(obj->transform(), {3, 3, 3}, 1).onUpdate([h] { h->v += 0; });
    world.destroy(*obj);
    // Steps between the destroy request and the actual removal, when the target still exists but
    // is already doomed.
    tweens.step(0.5f);
    world.step(0.016f);  // the object really goes away at the end of this frame
    tweens.step(1);
    EXPECT_FALSE(completed);
    EXPECT_EQ(tweens.activeCount(), 0u);
    EXPECT_EQ(Log::errorCount(), 0);
}

TEST_F(TweenFixture, CallbacksMayStartAndKillTweens) {
    std::vector<std::string> order;
    Holder* h = holder;
    tweenV(1, 0.5f).onComplete([&, h] {
        order.push_back("first done");
        // The inner setter copies h, so it does not depend on the outer callback, which may be
        // gone by the time the second tween runs.
        Tweens::value(*h, 1, 0, 0.5f, [h](float x) { h->v = x; }).setEase(Ease::Linear).onComplete([&] {
            order.push_back("second done");
        });
    });
    tweens.step(0.5f);
    // A tween started from a callback gets no time from the step that started it. Had it received
    // these 0.5 s, v would already be 0.
    EXPECT_EQ(holder->v, 1);
    tweens.step(0.25f);
    EXPECT_NEAR(holder->v, 0.5f, 1e-5f);
    tweens.step(0.25f);
    EXPECT_EQ(order, (std::vector<std::string>{"first done", "second done"}));

    // An update that kills its own target's tweens, completing them, does not run twice.
    int completes = 0;
    // The kill comes from inside the update of the very tween being killed, so the system must
    // cope with a tween ending while it is being stepped.
    tweenV(5, 1).onUpdate([&] { Tweens::kill(*h, true); }).onComplete([&] { ++completes; });
    tweens.step(0.1f);
    tweens.step(0.1f);
    EXPECT_EQ(completes, 1);
}

TEST_F(TweenFixture, ThrowingCallbackIsLoggedAndDropped) {
    int updates = 0;
    tweenV(1, 1).onUpdate([&] {
        ++updates;
        throw std::runtime_error("bad");
    });
    // The exception must not escape step(). The second step shows that the failed callback is not
    // called again and that only one error is logged.
    tweens.step(0.1f);
    tweens.step(0.1f);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(Log::errorCount(), 1);
}

TEST_F(TweenFixture, LoopsRestartAndYoyo) {
    int completed = 0;
    tweenV(10, 1).setEase(Ease::Linear).setLoops(2, LoopMode::Yoyo).onComplete([&] { ++completed; });
    tweens.step(0.5f);
    EXPECT_NEAR(holder->v, 5, 1e-4f);
    // This step crosses the turning point: 0.5 s finishes the way up and 0.5 s goes into the way
    // back.
    tweens.step(1.0f);  // halfway back
    EXPECT_NEAR(holder->v, 5, 1e-4f);
    tweens.step(0.25f);
    EXPECT_NEAR(holder->v, 2.5f, 1e-4f);
    tweens.step(1);
    EXPECT_EQ(holder->v, 0);  // an even yoyo ends where it began
    // Completion is reported once for the whole tween, not once per loop.
    EXPECT_EQ(completed, 1);

    auto forever = tweenV(4, 1).setEase(Ease::Linear).setLoops(-1);
    // One step may span several loops. After three full passes 0.25 s remain, giving 4 * 0.25 = 1.
    // A yoyo would be on its way back here and give 3, so this also shows that restarting is the
    // default mode.
    tweens.step(3.25f);
    EXPECT_NEAR(holder->v, 1, 1e-4f);
    EXPECT_TRUE(forever.isActive());
}

TEST_F(TweenFixture, TransformAndFadeHelpers) {
    Transform& t = obj->transform();
    t.setLocalPosition({1, 2, 3});
    Tweens::localPosition(t, {3, 2, 3}, 1).setEase(Ease::Linear);
    // As orientations, -180 and 180 degrees are the same, so the direction of the turn can only
    // come from the sign of the angle.
    Tweens::localRotation(t, {0, 0, -180}, 1).setEase(Ease::Linear);
    tweens.step(0.5f);
    EXPECT_NEAR(t.localPosition().x, 2, 1e-5f);
    // Halfway it has turned the negative way: -90, not +90.
    EXPECT_NEAR(std::fabs(glm::dot(t.localRotation(), quatFromEuler({0, 0, -90}))), 1.0f, 1e-5f);
    // Finishes the position and rotation tweens, so that they cannot overwrite the position set
    // next.
    tweens.step(0.5f);

    // Jump: ends exactly at the end point and is above the straight path in between.
    t.setPosition({0, 0, 0});
    Tweens::jump(t, {0, 2, 0}, 3, 1, 1).setEase(Ease::Linear);
    tweens.step(0.5f);
    // Halfway, the straight path from 0 to 2 is at 1, and the jump adds its full height of 3.
    EXPECT_NEAR(t.position().y, 1 + 3, 1e-4f);
    tweens.step(0.5f);
    EXPECT_NEAR(t.position().y, 2, 1e-5f);

    auto& img = obj->addComponent<Image>();
    img.color = {0.2f, 0.4f, 0.6f, 0};
    auto& group = obj->addComponent<UiGroup>();
    fade(img, 1, 1).setEase(Ease::Linear);
    fade(group, 0, 1).setEase(Ease::Linear);
    tweens.step(0.25f);
    EXPECT_NEAR(img.color.a, 0.25f, 1e-5f);
    EXPECT_EQ(img.color.r, 0.2f);  // colour kept, alpha only
    EXPECT_NEAR(group.alpha, 0.75f, 1e-5f);
    // The fade belongs to the image: killing the image's tweens stops it.
    EXPECT_EQ(Tweens::kill(img), 1);
}

TEST_F(TweenFixture, ShakeMovesAndReturnsExactlyToTheStartScale) {
    // The shake is random, so a fixed seed keeps the run repeatable.
    Random::seed(7);
    Transform& t = obj->transform();
    t.setLocalScale({1, 1, 1});
    bool done = false;
    Tweens::shakeScale(t, 0.5f, Vec3(0.85f), 8, 90, true).setDelay(1.7f).onComplete([&] { done = true; });
    tweens.step(1.0f);
    EXPECT_EQ(t.localScale(), Vec3(1, 1, 1));  // still waiting
    float maxDev = 0;
    // After the first second, 0.7 s of delay and 0.5 s of shaking remain, about 72 frames. The
    // limit of 120 keeps a shake that never completes from hanging the test.
    for (int i = 0; i < 120 && !done; ++i) {
        tweens.step(1.0f / 60);
        maxDev = std::max(maxDev, glm::length(t.localScale() - Vec3(1)));
        EXPECT_LE(std::fabs(t.localScale().x - 1), 0.85f + 1e-4f);
    }
    EXPECT_TRUE(done);
    // Guards against a shake that completes without visibly moving anything, which the other
    // checks would accept.
    EXPECT_GT(maxDev, 0.1f);
    EXPECT_EQ(t.localScale(), Vec3(1, 1, 1));

    // Killed midway with completion: back to the start at once.
    Tweens::shakeScale(t, 1, Vec3(0.5f));
    tweens.step(0.33f);
    Tweens::kill(t, true);
    EXPECT_EQ(t.localScale(), Vec3(1, 1, 1));
}

TEST_F(TweenFixture, WithoutATweenSystemHelpersReportAndReturnEmptyHandles) {
    world.removeSystem(&tweens);
    // The chained setters must also work on an empty handle. They add no errors of their own, so
    // the count stays at one.
    auto h = Tweens::scale(obj->transform(), {2, 2, 2}, 1).setEase(Ease::Linear).onComplete([] {});
    EXPECT_FALSE(h.isActive());
    EXPECT_EQ(Log::errorCount(), 1);
    world.addSystem(&tweens);
}

TEST_F(TweenFixture, WorldStepAdvancesTweensByScaledTime) {
    world.timeSettings().timeScale = 0.5f;
    tweenV(10, 1).setEase(Ease::Linear);
    // Here the world drives the tween system instead of a direct step() call. 0.2 s at half speed
    // is 0.1 s of tween time, so v reaches 1. Unscaled time would give 2.
    world.step(0.2f);
    EXPECT_NEAR(holder->v, 1, 1e-4f);
}
