#pragma once
// Game time advances in steps of 1/60 s whatever the display does: a 120 Hz screen runs a step
// every other refresh, a 30 Hz one two per refresh. After a long stall (a slow frame, a tab in the
// background) only a few steps are made up and the rest of the lost time is dropped, so the game
// slows down for a moment instead of freezing to catch up.
namespace app {

class FixedStepClock {
public:
    explicit FixedStepClock(double step = 1.0 / 60.0, int maxStepsPerFrame = 4)
        : step_(step), maxSteps_(maxStepsPerFrame) {}

    // Real seconds since the previous call -> how many steps to run now.
    int advance(double elapsedSeconds) {
        if (elapsedSeconds > 0) pending_ += elapsedSeconds;
        int steps = 0;
        // A hair of tolerance: displays report 16.66 ms or 16.67 ms for a 60 Hz refresh.
        while (pending_ >= step_ * 0.999 && steps < maxSteps_) {
            pending_ -= step_;
            ++steps;
        }
        if (steps == maxSteps_ && pending_ > step_) pending_ = 0;  // too far behind: drop it
        if (pending_ < 0) pending_ = 0;
        return steps;
    }
    double step() const { return step_; }

private:
    double step_;
    int maxSteps_;
    double pending_ = 0;
};

} // namespace app
