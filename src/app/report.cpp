// `zoraz report [--storage DIR] [--svg FILE]`: prints what the analytics of a storage folder
// recorded and, with --svg, writes the level funnel as a bar chart.
#include <cstdio>
#include <string>
#include <vector>

#include "analytics/AnalyticsReport.h"
#include "platform/storage/storage.h"

namespace app {

// Reads the options, loads the recorded analytics of one folder, prints them as text and, if
// asked, writes the funnel chart. Results go to stdout and problems to stderr; a bad option, an
// unreadable folder or a failed chart write returns 1.
int runReport(const std::vector<std::string>& args) {
    std::string folder, svg;
    for (size_t i = 0; i < args.size(); ++i) {
        // The next word is taken as the value whatever it looks like: `--storage --svg x` sets the
        // folder to "--svg" and then rejects "x". A repeated option keeps its last value.
        if ((args[i] == "--storage" || args[i] == "--svg") && i + 1 < args.size()) {
            (args[i] == "--storage" ? folder : svg) = args[i + 1];
            ++i;
        } else {
            std::fprintf(stderr, "zoraz: report: unknown option or missing value '%s'\n"
                                 "usage: zoraz report [--storage DIR] [--svg FILE]\n", args[i].c_str());
            return 1;
        }
    }
    if (folder.empty()) folder = engine::Storage::defaultStorageFolder();
    auto report = Kernel::Analysis::AnalyticsReport::fromFolder(folder);
    if (!report) {
        std::fprintf(stderr, "zoraz: report: %s\n", report.problem().text().c_str());
        return 1;
    }
    const auto& r = report.value();
    std::printf("Analytics of %s\n\n%s", folder.c_str(), r.text().c_str());
    // Lists at most ten skipped entries.
    for (size_t i = 0; i < r.skipped.size() && i < 10; ++i) std::fprintf(stderr, "zoraz: report: skipped %s\n", r.skipped[i].c_str());
    if (!svg.empty()) {
        if (!engine::Storage::writeFileAtomic(svg, r.funnelSvg())) {
            std::fprintf(stderr, "zoraz: report: cannot write %s\n", svg.c_str());
            return 1;
        }
        std::printf("\nFunnel chart: %s\n", svg.c_str());
    }
    return 0;
}

} // namespace app
