// The front-ends run the game at 60 steps per second of real time on any display.
#include "app/fixed_step.h"

#include <gtest/gtest.h>

namespace {

// Steps made over one second of display frames of the given rate.
int stepsInOneSecond(double displayHz, app::FixedStepClock& clock) {
    int steps = 0;
    const int frames = static_cast<int>(displayHz + 0.5);
    for (int i = 0; i < frames; ++i) steps += clock.advance(1.0 / displayHz);
    return steps;
}

TEST(FixedStepClock, SixtyStepsPerSecondOnEveryDisplayRate) {
    for (double hz : {30.0, 59.94, 60.0, 75.0, 90.0, 120.0, 144.0, 240.0}) {
        app::FixedStepClock clock;
        int total = 0;
        for (int s = 0; s < 10; ++s) total += stepsInOneSecond(hz, clock);
        EXPECT_NEAR(total, 600 * (hz == 59.94 ? 59.94 / 60.0 : 1.0), 2) << hz << " Hz";
    }
}

TEST(FixedStepClock, CatchesUpABoundedAmountAfterAStall) {
    app::FixedStepClock clock(1.0 / 60.0, 4);
    EXPECT_EQ(clock.advance(0.05), 3) << "a 50 ms frame is made up in full";
    EXPECT_EQ(clock.advance(2.0), 4) << "a two-second stall runs only the bounded catch-up";
    EXPECT_EQ(clock.advance(1.0 / 60.0), 1) << "and the dropped time does not come back later";
    EXPECT_EQ(clock.advance(0), 0);
    EXPECT_EQ(clock.advance(-1.0), 0) << "a clock going backwards runs nothing";
}

} // namespace
