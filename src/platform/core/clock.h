#pragma once
// Local wall-clock date and time, for things like daily rewards and timestamps in saves.
//
// Times are "ticks": a signed 64-bit count of 100 ns steps since 0001-01-01 00:00:00 in
// the proleptic Gregorian calendar, counted in local time (no time zone is stored). The
// source is swappable so the headless front-end and tests can run on simulated time.
#include <cstdint>
#include <functional>

namespace engine {

struct DateTime {
    int year = 1;
    int month = 1; // 1..12
    int day = 1;   // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int ticks = 0; // 100 ns steps within the second, 0..9'999'999

    bool operator==(const DateTime&) const = default;
};

class Clock {
public:
    static constexpr std::int64_t ticksPerSecond = 10'000'000;
    static constexpr std::int64_t ticksPerDay = ticksPerSecond * 86'400;
    // 1970-01-01 00:00:00, where the system clock counts from.
    static constexpr std::int64_t unixEpochTicks = 621'355'968'000'000'000;

    // Current local date-time, from the installed source (the system clock by default).
    static std::int64_t nowTicks();

    static void setSource(std::function<std::int64_t()> source);
    static void useSystemTime();
    // System clock plus the local time zone offset in effect now.
    static std::int64_t systemLocalTicks();

    // Fields outside their usual range roll over like a calendar would (month 13 is
    // January of the next year, day 0 the last day of the previous month, and so on).
    static std::int64_t ticksFromDate(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    static DateTime dateFromTicks(std::int64_t ticks);
    static bool isLeapYear(int year);
};

// Time that only moves when told to. The headless front-end advances it by each
// simulated frame and installs it as the clock source:
//     Clock::setSource([&sim] { return sim.ticks(); });
class SimulatedClock {
public:
    explicit SimulatedClock(std::int64_t startTicks) : ticks_(startTicks) {}

    // Negative or non-finite steps are ignored: simulated time never runs backwards.
    // Fractions of a tick are carried over, so many small frame steps add up exactly.
    void advanceSeconds(double seconds);
    std::int64_t ticks() const;

private:
    std::int64_t ticks_;
    double fraction_ = 0.0; // part of a tick not yet counted, in [0, 1)
};

} // namespace engine
