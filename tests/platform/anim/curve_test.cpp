// Animation curves (Hermite segments, clamping, helpers) and the state animator.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/anim/Poser.h"
#include "platform/anim/curve.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

using namespace engine;

namespace {

TEST(ValueCurve, EvaluatesHermiteSegmentsAndClampsOutside) {
    // 0 -> 1 over [0, 2] with slope 1 leaving the first key and slope 0 arriving at the second.
    ValueCurve c({{0, 0, 0, 1}, {2, 1, 0, 0}});
    struct Row { float t; float expected; };
    // h10 * dt * m0 + h01 * 1, s = t / 2, dt = 2.
    auto hermite = [](float s) { return (s * s * s - 2 * s * s + s) * 2 + (-2 * s * s * s + 3 * s * s); };
    const Row rows[] = {
        {-5, 0}, {0, 0}, {0.5f, hermite(0.25f)}, {1, hermite(0.5f)}, {1.5f, hermite(0.75f)}, {2, 1}, {9, 1},
    };
    for (const Row& r : rows) EXPECT_NEAR(c.Evaluate(r.t), r.expected, 1e-6f) << "t = " << r.t;
    EXPECT_NEAR(c.Evaluate(1), 0.75f, 1e-6f);  // worked by hand: 0.125*2 + 0.5
}

TEST(ValueCurve, HelpersAndOddCurves) {
    ValueCurve lin = ValueCurve::Linear(0, 1, 1, 1.2f);
    EXPECT_NEAR(lin.Evaluate(0.5f), 1.1f, 1e-6f);
    EXPECT_NEAR(lin.Evaluate(1), 1.2f, 1e-6f);
    ValueCurve ease = ValueCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-6f);
    EXPECT_LT(ease.Evaluate(0.1f), 0.1f);  // slow start
    EXPECT_FLOAT_EQ(ValueCurve::Constant(0, 1, 3).Evaluate(0.3f), 3);
    EXPECT_FLOAT_EQ(ValueCurve().Evaluate(1), 0);
    EXPECT_FLOAT_EQ(ValueCurve({{1, 7, 0, 0}}).Evaluate(0), 7);
    // Keys given out of order (as scene data might) read as if sorted.
    ValueCurve unsorted;
    unsorted.keys = {{1, 1, 1, 1}, {0, 0, 1, 1}};
    EXPECT_NEAR(unsorted.Evaluate(0.25f), 0.25f, 1e-6f);
    // An infinite tangent holds the value (a step).
    float inf = std::numeric_limits<float>::infinity();
    EXPECT_FLOAT_EQ(ValueCurve({{0, 2, 0, inf}, {1, 5, inf, 0}}).Evaluate(0.9f), 2);
    EXPECT_FLOAT_EQ(lin.Evaluate(std::nanf("")), 1);  // no NaN leaks into speeds
}

struct Counter : PoserStateBehaviour {
    int entered = 0;
    std::string last;
    void onStateEnter(Poser& a, const std::string& s) override {
        ++entered;
        last = s + ":" + std::to_string(a.GetFloat("speed"));
    }
};

TEST(Poser, ParametersStatesAndBehaviours) {
    Registry::instance().add<Poser>();
    Log::setConsoleEnabled(false);
    World w;
    auto& a = w.createObject("a").addComponent<Poser>();
    auto counter = std::make_shared<Counter>();
    a.addState("Idle");
    a.addBehaviour("Squeeze", counter);
    EXPECT_FLOAT_EQ(a.GetFloat("speed"), 0);
    a.SetFloat("speed", 2);
    EXPECT_TRUE(a.Play("Squeeze"));
    EXPECT_EQ(counter->entered, 1);
    EXPECT_EQ(counter->last, "Squeeze:2.000000");
    EXPECT_TRUE(a.Play("Squeeze"));  // entering again runs the behaviour again
    EXPECT_EQ(counter->entered, 2);
    EXPECT_TRUE(a.Play("Idle"));
    int warnings = Log::warningCount();
    EXPECT_FALSE(a.Play("Missing"));
    EXPECT_EQ(Log::warningCount(), warnings + 1);
    EXPECT_EQ(a.currentState(), "Idle");
    Log::setConsoleEnabled(true);
}

} // namespace
