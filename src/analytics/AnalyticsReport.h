#pragma once
// What the analytics of one install recorded, for the game's makers: read from the analytics
// service's sink and queue files (an event in both, after a kill between delivery and the
// queue's emptying, counts once), summed into sessions and play time, per-level starts,
// completions and failures, the funnel from the first launch to level 10, rewarded and
// interstitial counts by placement, and resource flows.
//
// Level numbers in the report are the ones the player sees ("LEVEL 1" is the event level 0).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/result.h"

namespace Kernel::Analysis {

struct AnalyticsReport {
    struct LevelRow {
        int starts = 0;
        int completions = 0;
        int failures = 0;
    };
    struct FunnelStep {
        std::string label;
        int count = 0;
    };
    struct AdRow {
        std::string placement;
        std::string what;
        int count = 0;
        bool operator==(const AdRow&) const = default;
    };
    struct FlowRow {
        std::string flow, currency, type, id;
        int count = 0;
        double amount = 0;
        bool operator==(const FlowRow&) const = default;
    };

    size_t events = 0;
    int launches = 0;
    int sessions = 0;            // distinct session numbers seen
    double sessionSeconds = 0;   // sum of the ended sessions' lengths
    double levelSeconds = 0;     // sum of the completed levels' play times
    std::map<int, LevelRow> levels;  // by the level the player sees (1, 2, ...)
    std::vector<FunnelStep> funnel;  // launched, then level 1 .. 10 reached (first start)
    std::vector<AdRow> ads;          // sorted by placement, then what
    std::vector<FlowRow> resources;  // sorted by flow, currency, type, id
    // Lines that are no event record: "file:line: reason".
    std::vector<std::string> skipped;

    static constexpr int kFunnelLevels = 10;

    // From the contents of the two files (either may be empty).
    static AnalyticsReport fromText(const std::string& sinkText, const std::string& queueText);
    // Reads the files of a storage folder; fails when the folder has neither file, or one of
    // them exists and cannot be read.
    static engine::Result<AnalyticsReport> fromFolder(const std::string& folder);

    // The tables, as printed by `zoraz report`.
    std::string text() const;
    // The funnel as a bar chart.
    std::string funnelSvg() const;
};

} // namespace Kernel::Analysis
