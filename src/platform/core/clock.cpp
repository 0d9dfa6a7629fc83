#include "platform/core/clock.h"
#include "platform/core/services.h"

#include <cmath>
#include <ctime>
#include <limits>
#include <utility>

namespace engine {
namespace {

// The local clock's source of a run (null: the system clock).
struct ClockState {
    std::function<std::int64_t()> source;
};
std::function<std::int64_t()>& clockSource() { return Services::current().get<ClockState>().source; }

// Days between 0001-01-01 and 1970-01-01.
constexpr std::int64_t kDaysToUnixEpoch = 719'162;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (month 1..12, any day number).
// The year is shifted to start in March so the leap day comes last; then every 400-year
// era has the same length. Works for years before 1 as well.
std::int64_t daysFromCivil(std::int64_t y, std::int64_t m, std::int64_t d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;                                // 0..399
    const std::int64_t doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1; // day of the shifted year
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146'097 + doe - 719'468;
}

void civilFromDays(std::int64_t z, std::int64_t& y, int& m, int& d) {
    z += 719'468;
    const std::int64_t era = floorDiv(z, 146'097);
    const std::int64_t doe = z - era * 146'097;                              // 0..146096
    const std::int64_t yoe = (doe - doe / 1'460 + doe / 36'524 - doe / 146'096) / 365; // 0..399
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);        // 0..365
    const std::int64_t mp = (5 * doy + 2) / 153;                             // 0..11, March first
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = yoe + era * 400 + (m <= 2 ? 1 : 0);
}

} // namespace

std::int64_t Clock::nowTicks() {
    auto& source = clockSource();
    return source ? source() : systemLocalTicks();
}

void Clock::setSource(std::function<std::int64_t()> source) { clockSource() = std::move(source); }
void Clock::useSystemTime() { clockSource() = nullptr; }

std::int64_t Clock::systemLocalTicks() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    const std::int64_t subSecond = ts.tv_nsec / 100;
    const time_t seconds = ts.tv_sec;
    tm local{};
    if (!localtime_r(&seconds, &local)) {
        // No usable time zone data: UTC is better than no time at all.
        return unixEpochTicks + static_cast<std::int64_t>(seconds) * ticksPerSecond + subSecond;
    }
    // Rebuilding from the broken-down local fields takes the zone offset and daylight
    // saving in effect right now into account, without relying on non-standard tm fields.
    return ticksFromDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                         local.tm_sec) +
           subSecond;
}

std::int64_t Clock::ticksFromDate(int year, int month, int day, int hour, int minute, int second) {
    const std::int64_t m0 = static_cast<std::int64_t>(month) - 1;
    const std::int64_t y = static_cast<std::int64_t>(year) + floorDiv(m0, 12);
    const std::int64_t m = m0 - floorDiv(m0, 12) * 12 + 1;
    const std::int64_t days = daysFromCivil(y, m, day) + kDaysToUnixEpoch;
    const std::int64_t secs = static_cast<std::int64_t>(hour) * 3600 + static_cast<std::int64_t>(minute) * 60 + second;
    return days * ticksPerDay + secs * ticksPerSecond;
}

DateTime Clock::dateFromTicks(std::int64_t ticks) {
    const std::int64_t days = floorDiv(ticks, ticksPerDay);
    std::int64_t inDay = ticks - days * ticksPerDay;
    DateTime out;
    std::int64_t year = 0;
    civilFromDays(days - kDaysToUnixEpoch, year, out.month, out.day);
    out.year = static_cast<int>(year);
    out.hour = static_cast<int>(inDay / (3600 * ticksPerSecond));
    inDay %= 3600 * ticksPerSecond;
    out.minute = static_cast<int>(inDay / (60 * ticksPerSecond));
    inDay %= 60 * ticksPerSecond;
    out.second = static_cast<int>(inDay / ticksPerSecond);
    out.ticks = static_cast<int>(inDay % ticksPerSecond);
    return out;
}

bool Clock::isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

void SimulatedClock::advanceSeconds(double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    const double total = seconds * static_cast<double>(Clock::ticksPerSecond) + fraction_;
    const double whole = std::floor(total);
    constexpr auto maxTicks = std::numeric_limits<std::int64_t>::max();
    // Past the end of representable time the clock simply stops.
    if (whole >= static_cast<double>(maxTicks) - static_cast<double>(ticks_)) {
        ticks_ = maxTicks;
        fraction_ = 0.0;
        return;
    }
    ticks_ += static_cast<std::int64_t>(whole);
    fraction_ = total - whole;
}

std::int64_t SimulatedClock::ticks() const {
    // Rounded to the nearest tick: a run of frame steps that lands a hair below a whole
    // second still reads as that second.
    return fraction_ >= 0.5 && ticks_ < std::numeric_limits<std::int64_t>::max() ? ticks_ + 1 : ticks_;
}

} // namespace engine
