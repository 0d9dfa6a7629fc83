/*
 * Keeps the moments and counters behind the analytics events and works out elapsed times from
 * them. The stored values are clock ticks; the getters compare them with the present and answer 0
 * when the moment was never recorded. Each field that Reset() sets is also registered with the
 * save marker, so a new saved counter belongs in both places.
 */
#include "analytics/AnalyticsModel.h"

#include <algorithm>

#include "flow/SaveMeAttribute.h"
#include "platform/core/clock.h"

namespace Kernel::Analysis {

namespace {
// A clock set back (by the player, or a time zone change) would make these negative; no time
// has passed as far as the reports go.
double secondsSince(int64_t ticks) {
    const int64_t d = engine::Clock::nowTicks() - ticks;
    return std::max(0.0, static_cast<double>(d) / static_cast<double>(engine::Clock::ticksPerSecond));
}
} // namespace

// Minutes, unlike the two getters below, which give seconds: 90 seconds offline returns 1.5.
// LastOnlineTime is 0 until a first session has ended.
double AnalyticsModel::OfflineTimeMinutes() const {
    if (LastOnlineTime == 0) return 0;
    return secondsSince(LastOnlineTime) / 60.0;
}

double AnalyticsModel::SessionLength() const {
    // Covers both "not started" values, 0 and the -1 that Reset() sets.
    if (SessionStartTime <= 0) return 0;
    return secondsSince(SessionStartTime);
}

// Plain clock time since the first launch, so the hours in which the game was closed count as
// well.
double AnalyticsModel::TotalGameplayTimeSinceFirstLaunch() const {
    if (GameLauchedTime <= 0) return 0;
    return secondsSince(GameLauchedTime);
}

// Changes the values in memory only; saving them is up to the caller.
void AnalyticsModel::Reset() {
    GameLauched = false;
    GameLauchedTime = 0;
    NumSessions = 0;
    LastOnlineTime = 0;
    SessionStartTime = -1;
    CurrentLevelStarted = false;
    CurrentLevelStartTime = 0;
    CurrentLevelTotalPlaytime = 0;
    FirstTakenRewardedEver = false;
}

void AnalyticsModel::reflect(engine::TypeBuilder<AnalyticsModel>& t) {
    using M = AnalyticsModel;
    const char* save = SaveMeAttribute::kMarker;
    t.fullName("Kernel.Analysis.AnalyticsModel");
    t.base<Kernel::ZorazModel>();
    t.field("GameLauched", &M::GameLauched).mark(save);
    t.field("GameLauchedTime", &M::GameLauchedTime).mark(save);
    t.field("NumSessions", &M::NumSessions).mark(save);
    t.field("LastOnlineTime", &M::LastOnlineTime).mark(save);
    t.field("SessionStartTime", &M::SessionStartTime).mark(save);
    t.field("CurrentLevelStarted", &M::CurrentLevelStarted).mark(save);
    t.field("CurrentLevelStartTime", &M::CurrentLevelStartTime).mark(save);
    t.field("CurrentLevelTotalPlaytime", &M::CurrentLevelTotalPlaytime).mark(save);
    t.field("FirstTakenRewardedEver", &M::FirstTakenRewardedEver).mark(save);
    // The derived times carry no save marker, because they are worked out anew from the clock at
    // each read.
    t.property("OfflineTimeMinutes", &M::OfflineTimeMinutes);
    t.property("SessionLength", &M::SessionLength);
    t.property("TotalGameplayTimeSinceFirstLaunch", &M::TotalGameplayTimeSinceFirstLaunch);
    t.method("Reset", &M::Reset);
}

} // namespace Kernel::Analysis
