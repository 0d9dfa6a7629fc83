/*
 * Checks the conversion between date fields and ticks counted from the start of year 1, the
 * simulated clock, and system time read as local time. The calendar tests pin ticksFromDate to
 * known values, then use it as the yardstick for leap years, rollover and the way back through
 * dateFromTicks. The time source and the TZ variable are shared by the whole process, so the tests
 * that change them reset them before ending.
 */
#include "platform/core/clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

using engine::Clock;
using engine::DateTime;
using engine::SimulatedClock;

namespace {

constexpr std::int64_t kSecond = Clock::ticksPerSecond;
constexpr std::int64_t kDay = Clock::ticksPerDay;

// Reference values from an independent calendar implementation (Python's datetime).
TEST(Clock, TicksFromDateMatchesKnownDates) {
    struct Case {
        int y, m, d, hh, mm, ss;
        std::int64_t ticks;
    };
    // Tick 0 is the first instant of year 1. The century years matter most: 1900 has no leap day
    // but 1600 and 2000 do, so a plain every-fourth-year rule would miss these values.
    for (const Case& c : {
             Case{1, 1, 1, 0, 0, 0, 0},
             Case{1970, 1, 1, 0, 0, 0, 621355968000000000},
             Case{2000, 1, 1, 0, 0, 0, 630822816000000000},
             Case{2000, 2, 29, 12, 0, 0, 630874224000000000},
             Case{1900, 3, 1, 0, 0, 0, 599317056000000000},
             Case{1600, 2, 29, 0, 0, 0, 504645984000000000},
             Case{2024, 12, 31, 23, 59, 59, 638712863990000000},
             Case{2026, 1, 1, 0, 0, 0, 639028224000000000},
             Case{9999, 12, 31, 23, 59, 59, 3155378975990000000},
         }) {
        EXPECT_EQ(Clock::ticksFromDate(c.y, c.m, c.d, c.hh, c.mm, c.ss), c.ticks)
            << c.y << "-" << c.m << "-" << c.d << " " << c.hh << ":" << c.mm << ":" << c.ss;
    }
    EXPECT_EQ(Clock::ticksFromDate(1970, 1, 1), Clock::unixEpochTicks);
}

TEST(Clock, LeapYearsFollowTheGregorianRules) {
    struct Case {
        int year;
        bool leap;
    };
    for (const Case& c : {Case{1900, false}, Case{2000, true}, Case{2023, false}, Case{2024, true}, Case{2100, false},
                          Case{2400, true}, Case{4, true}, Case{1, false}}) {
        EXPECT_EQ(Clock::isLeapYear(c.year), c.leap) << c.year;
        // From 28 February to 1 March is two days when a 29th lies between and one when it does
        // not. This shows that the leap day sits in February, which the year length below cannot
        // tell.
        const std::int64_t februaryEnd = Clock::ticksFromDate(c.year, 3, 1) - Clock::ticksFromDate(c.year, 2, 28);
        EXPECT_EQ(februaryEnd, (c.leap ? 2 : 1) * kDay) << c.year;
        const std::int64_t yearLength = Clock::ticksFromDate(c.year + 1, 1, 1) - Clock::ticksFromDate(c.year, 1, 1);
        EXPECT_EQ(yearLength, (c.leap ? 366 : 365) * kDay) << c.year;
    }
}

TEST(Clock, OutOfRangeFieldsRollOver) {
    EXPECT_EQ(Clock::ticksFromDate(2025, 13, 1), Clock::ticksFromDate(2026, 1, 1));
    EXPECT_EQ(Clock::ticksFromDate(2026, 0, 15), Clock::ticksFromDate(2025, 12, 15));
    // Day 0 is the day before the 1st, which is 29 February because 2024 is a leap year.
    EXPECT_EQ(Clock::ticksFromDate(2024, 3, 0), Clock::ticksFromDate(2024, 2, 29));
    EXPECT_EQ(Clock::ticksFromDate(2026, 1, 32), Clock::ticksFromDate(2026, 2, 1));
    EXPECT_EQ(Clock::ticksFromDate(2026, 1, 1, 24, 0, 0), Clock::ticksFromDate(2026, 1, 2));
    EXPECT_EQ(Clock::ticksFromDate(2026, 1, 1, 0, 0, -1), Clock::ticksFromDate(2025, 12, 31, 23, 59, 59));
}

TEST(Clock, DateFromTicksReversesTicksFromDate) {
    EXPECT_EQ(Clock::dateFromTicks(0), (DateTime{1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(Clock::dateFromTicks(Clock::ticksFromDate(2024, 2, 29, 13, 14, 15) + 1234567),
              (DateTime{2024, 2, 29, 13, 14, 15, 1234567}));
    EXPECT_EQ(Clock::dateFromTicks(Clock::ticksFromDate(10000, 1, 1) - 1), (DateTime{9999, 12, 31, 23, 59, 59, 9999999}));

    // Every 97th day (and an odd time of day) through the years 1..9999.
    const std::int64_t end = Clock::ticksFromDate(10000, 1, 1);
    // Both parts of the step are whole seconds, so every sample keeps 12345 ticks below the second
    // while the time of day shifts by 3601 seconds.
    for (std::int64_t t = 37 * kSecond + 12345; t < end; t += 97 * kDay + 3601 * kSecond) {
        const DateTime d = Clock::dateFromTicks(t);
        ASSERT_EQ(Clock::ticksFromDate(d.year, d.month, d.day, d.hour, d.minute, d.second) + d.ticks, t)
            << d.year << "-" << d.month << "-" << d.day;
        // Fields out of range roll over in ticksFromDate, so a result such as month 13 could pass
        // the round trip; the ranges are checked apart.
        ASSERT_TRUE(d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31) << t;
    }
}

TEST(SimulatedClock, AdvancesBySimulatedSeconds) {
    const std::int64_t start = Clock::ticksFromDate(2026, 1, 1);
    SimulatedClock sim(start);
    EXPECT_EQ(sim.ticks(), start);
    sim.advanceSeconds(45.0);
    EXPECT_EQ(sim.ticks() - start, 450000000);
}

TEST(SimulatedClock, FrameStepsAddUpWithoutDrift) {
    // 1/60 s is not a whole number of ticks; rounding every frame would gain 20 ticks a second.
    SimulatedClock sim(0);
    // A frame is 10,000,000 / 60 = 166,666.67 ticks, so the sum comes out exact only if the
    // fraction is carried from one call to the next.
    for (int frame = 0; frame < 60; ++frame) sim.advanceSeconds(1.0 / 60.0);
    EXPECT_EQ(sim.ticks(), kSecond);
    for (int frame = 60; frame < 60 * 3600; ++frame) sim.advanceSeconds(1.0 / 60.0);
    EXPECT_EQ(sim.ticks(), 3600 * kSecond);
}

TEST(SimulatedClock, NeverRunsBackwards) {
    SimulatedClock sim(1000);
    sim.advanceSeconds(-5.0);
    sim.advanceSeconds(std::nan(""));
    sim.advanceSeconds(-std::numeric_limits<double>::infinity());
    EXPECT_EQ(sim.ticks(), 1000);
    // Infinity is ignored in both directions, while the huge but finite step below stops at the
    // largest tick value.
    sim.advanceSeconds(std::numeric_limits<double>::infinity());
    EXPECT_EQ(sim.ticks(), 1000);
    sim.advanceSeconds(1e300);
    EXPECT_EQ(sim.ticks(), std::numeric_limits<std::int64_t>::max());
}

TEST(Clock, NowFollowsTheInstalledSource) {
    SimulatedClock sim(Clock::ticksFromDate(2026, 1, 1));
    // The lambda refers to sim, so later advances show through nowTicks, and the source must be
    // replaced before sim goes out of scope.
    Clock::setSource([&sim] { return sim.ticks(); });
    EXPECT_EQ(Clock::nowTicks(), Clock::ticksFromDate(2026, 1, 1));
    sim.advanceSeconds(90.0);
    EXPECT_EQ(Clock::nowTicks(), Clock::ticksFromDate(2026, 1, 1, 0, 1, 30));
    Clock::useSystemTime();
    EXPECT_GT(Clock::nowTicks(), Clock::ticksFromDate(2020, 1, 1));
}

// Runs with TZ set to a given zone and restores the old one afterwards.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        // The text is copied because setenv may invalidate the pointer that getenv returned.
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    // Empty when TZ was not set, in which case the destructor removes the variable.
    std::optional<std::string> old_;
};

TEST(Clock, SystemTimeIsLocalTime) {
    struct Case {
        const char* tz;
        std::int64_t offsetSeconds; // local minus UTC
    };
    // POSIX zone strings count hours west of UTC as positive, so -5 means five hours ahead and
    // 3:30 means 12,600 seconds behind. None has a daylight saving rule, so the offsets hold all
    // year.
    for (const Case& c : {Case{"UTC0", 0}, Case{"<+05>-5", 5 * 3600}, Case{"<-0330>3:30", -(3 * 3600 + 1800)}}) {
        TimeZone zone(c.tz);
        const std::int64_t utc = Clock::unixEpochTicks + static_cast<std::int64_t>(std::time(nullptr)) * kSecond;
        const std::int64_t local = Clock::systemLocalTicks();
        // Allow for the second ticking over between the two readings.
        EXPECT_NEAR(static_cast<double>(local - utc), static_cast<double>(c.offsetSeconds * kSecond),
                    static_cast<double>(2 * kSecond))
            << c.tz;
    }
}

} // namespace
