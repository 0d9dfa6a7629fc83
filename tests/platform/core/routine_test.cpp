// Delayed routines: each wait, nesting, and the stop on deactivate / destroy.
#include <gtest/gtest.h>

#include "platform/core/world.h"

using namespace engine;

namespace {

// A component whose coroutines log each step with the frame it ran in, so a test can compare the
// whole log with the order it expects. startRoutine runs a body up to its first wait, and later
// calls of world.step resume it. The late hook logs as well, which shows whether a step ran before
// or after it in the same frame.
struct Steps : Component {
    std::vector<std::string> log;
    AsyncOperationPtr op;
    Routine waits(WaitKind kind, double seconds = 0) {
        log.push_back("begin");
        for (int i = 0; i < 2; ++i) {
            if (kind == WaitKind::NextFrame) co_await NextFrame{};
            else if (kind == WaitKind::EndOfFrame) co_await EndOfFrame{};
            else if (kind == WaitKind::Seconds) co_await WaitSeconds{seconds};
            else if (kind == WaitKind::Operation) co_await WaitOperation{op};
            log.push_back("step" + std::to_string(i) + "@" + std::to_string(world().time().frameCount));
        }
    }
    Routine inner() {
        log.push_back("inner");
        co_await NextFrame{};
        log.push_back("inner-done@" + std::to_string(world().time().frameCount));
    }
    Routine outer() {
        co_await inner();
        log.push_back("outer-done@" + std::to_string(world().time().frameCount));
    }
    void onLateFrame() override { log.push_back("late@" + std::to_string(world().time().frameCount)); }
};

struct RoutineFixture : ::testing::Test {
    World world;
    Steps* s = nullptr;
    void SetUp() override { s = &world.createObject("s").addComponent<Steps>(); }
    void frames(int n) { for (int i = 0; i < n; ++i) world.step(1.0f / 60); }
};

TEST_F(RoutineFixture, FirstStepRunsAtOnce) {
    s->startRoutine(s->waits(WaitKind::NextFrame));
    EXPECT_EQ(s->log, (std::vector<std::string>{"begin"}));
}

TEST_F(RoutineFixture, EachWaitResumesAtItsMoment) {
    struct Case { WaitKind kind; double seconds; std::vector<std::string> expect; };
    // Frames are 1/60 s. Started before frame 1.
    std::vector<Case> cases = {
        {WaitKind::NextFrame, 0, {"begin", "step0@1", "late@1", "step1@2", "late@2", "late@3"}},
        // End of frame comes after the late hooks of the same frame.
        {WaitKind::EndOfFrame, 0, {"begin", "late@1", "step0@1", "late@2", "step1@2", "late@3"}},
        // 0.05 s of game time: frame 3 ends at 0.05.
        {WaitKind::Seconds, 0.05, {"begin", "late@1", "late@2", "step0@3", "late@3"}},
    };
    // Each case gets its own world, so frame numbers start again at 1 and no log carries over.
    for (auto& c : cases) {
        World w;
        Steps& st = w.createObject("s").addComponent<Steps>();
        st.startRoutine(st.waits(c.kind, c.seconds));
        // Three frames fit both steps of the per-frame waits. The second 0.05 s wait begins in
        // frame 3, so its step1 is not in the expected log.
        for (int i = 0; i < 3; ++i) w.step(1.0f / 60);
        EXPECT_EQ(st.log, c.expect) << static_cast<int>(c.kind);
    }
}

TEST_F(RoutineFixture, OperationWaitResumesAfterCompletion) {
    s->op = std::make_shared<AsyncOperation>();
    s->startRoutine(s->waits(WaitKind::Operation));
    frames(2);
    EXPECT_EQ(s->log.size(), 3u);  // begin + two lates
    // Completing the operation does not resume the routine by itself; the step is logged in the
    // next frame, as step0@3.
    s->op->complete();
    frames(1);
    EXPECT_EQ(s->log[3], "step0@3");
    EXPECT_EQ(s->log[4], "step1@3") << "an operation already done does not suspend";
}

TEST_F(RoutineFixture, NestedRoutineResumesTheOuterWhenItEnds) {
    // Starting the outer routine runs the inner one up to its wait, so "inner" is logged before
    // any frame.
    s->startRoutine(s->outer());
    frames(2);
    EXPECT_EQ(s->log[0], "inner");
    EXPECT_EQ(s->log[1], "inner-done@1");
    // The outer routine goes on in the frame where the inner one ends, ahead of that frame's late
    // entry, which would otherwise sit at index 2.
    EXPECT_EQ(s->log[2], "outer-done@1");
}

TEST_F(RoutineFixture, StopsWhenTheObjectIsDeactivatedOrDestroyed) {
    for (bool destroy : {false, true}) {
        World w;
        Steps& st = w.createObject("s").addComponent<Steps>();
        st.startRoutine(st.waits(WaitKind::NextFrame));
        EXPECT_EQ(w.runningRoutineCount(), 1u);
        if (destroy) w.destroy(st.object());
        else st.object().setActive(false);
        w.step(1.0f / 60);
        EXPECT_EQ(w.runningRoutineCount(), 0u);
        // Only the deactivated component is read again; a destroyed one may already be freed after
        // the step.
        if (!destroy) {
            EXPECT_EQ(st.log, (std::vector<std::string>{"begin"}));
            st.object().setActive(true);
            w.step(1.0f / 60);
            EXPECT_EQ(st.log.size(), 2u) << "a stopped routine does not come back; only late hooks run";
        }
    }
}

TEST_F(RoutineFixture, DisablingTheComponentAloneKeepsTheRoutine) {
    s->startRoutine(s->waits(WaitKind::NextFrame));
    s->setEnabled(false);
    frames(1);
    // The missing late@1 shows that disabling did silence the hook, while the routine went on.
    EXPECT_EQ(s->log, (std::vector<std::string>{"begin", "step0@1"}));
}

TEST_F(RoutineFixture, StartOnInactiveObjectRunsNothing) {
    s->object().setActive(false);
    // Calling waits() only creates the coroutine: its body has not begun, so when the start is
    // refused with 0 not even "begin" is logged.
    EXPECT_EQ(s->startRoutine(s->waits(WaitKind::NextFrame)), 0u);
    EXPECT_TRUE(s->log.empty());
}

} // namespace
