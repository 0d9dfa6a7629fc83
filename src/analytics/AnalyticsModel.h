#pragma once
// The counters and moments the analytics events need between runs. Every field is saved.
// Times are local-clock ticks (100 ns since 0001-01-01).
#include <cstdint>

#include "flow/ZorazModel.h"

namespace Kernel::Analysis {

class AnalyticsModel : public Kernel::ZorazModel {
    ENGINE_REFLECT(AnalyticsModel)
public:
    bool GameLauched = false;                // the first-launch event has been sent
    int64_t GameLauchedTime = 0;             // moment of the first launch
    int32_t NumSessions = 0;                 // ended sessions
    int64_t LastOnlineTime = 0;              // moment the last session ended
    int64_t SessionStartTime = -1;           // start of the current session; -1: none
    bool CurrentLevelStarted = false;        // the current level's first start has been reported
    int64_t CurrentLevelStartTime = 0;       // moment of that first start
    double CurrentLevelTotalPlaytime = 0;    // seconds played in failed attempts at it
    bool FirstTakenRewardedEver = false;     // the first-rewarded-ever event has been sent

    // Minutes from the end of the last session to now; 0 when no session has ended yet.
    double OfflineTimeMinutes() const;
    // Seconds from the start of this session to now; 0 when none is recorded.
    double SessionLength() const;
    // Wall-clock seconds since the first launch (not summed play time).
    double TotalGameplayTimeSinceFirstLaunch() const;

    void Reset() override;
};

} // namespace Kernel::Analysis
