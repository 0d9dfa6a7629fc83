// The analytics report over small fixture sinks: what each table counts, events found in both
// files counted once, lines that are no record skipped and named.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../flow/flow_test_support.h"
#include "analytics/AnalyticsReport.h"

namespace {

using Kernel::Analysis::AnalyticsReport;

// One sink line per event: "D name[=value]" design, "P Status name" progression,
// "R Flow currency amount type id" resource; ids count up from `firstId`.
std::string sink(const std::vector<std::string>& events, int firstId = 1) {
    // Turns the shorthand into one JSON line per event. For example, "D Levels:0:Started=1" as the
    // first entry becomes eventId 1, ts 1, kind design, name Levels:0:Started and value 1.
    std::string out;
    int id = firstId;
    for (const std::string& e : events) {
        std::string body;
        if (e[0] == 'D') {
            std::string name = e.substr(2), value;
            // Splits at the first equals sign. An entry without one, such as "D GameLaunched",
            // gets no value field at all.
            if (auto eq = name.find('='); eq != std::string::npos) {
                value = name.substr(eq + 1);
                name = name.substr(0, eq);
            }
            body = R"("kind":"design","name":")" + name + "\"" + (value.empty() ? "" : ",\"value\":" + value);
        } else if (e[0] == 'P') {
            // The search starts past the "P " prefix and stops at the next space, so the name
            // keeps its own spaces: "P Start Level 0" gives status Start and name "Level 0".
            const auto sp = e.find(' ', 2);
            body = R"("kind":"progression","status":")" + e.substr(2, sp - 2) + R"(","name":")" + e.substr(sp + 1) + "\"";
        } else {
            std::vector<std::string> w;
            // Cuts the entry at its spaces. The last word has no space after it, so b becomes the
            // length and a moves one past it, which ends the loop.
            for (size_t a = 2, b; a <= e.size(); a = b + 1) {
                b = e.find(' ', a);
                if (b == std::string::npos) b = e.size();
                w.push_back(e.substr(a, b - a));
            }
            // Every entry that is neither D nor P lands here and must have five words, as they are
            // taken by position. The amount is written without quotes so that it parses as a
            // number.
            body = R"("kind":"resource","flow":")" + w[0] + R"(","amount":)" + w[2] + R"(,"currency":")" + w[1] +
                   R"(","type":")" + w[3] + R"(","id":")" + w[4] + "\"";
        }
        // Each line ends with a newline, so a test can append a broken line after the last event.
        // The ids rise by one per event, which lets two texts overlap on purpose.
        out += "{\"eventId\":" + std::to_string(id++) + ",\"ts\":1," + body + "}\n";
    }
    return out;
}

// Leaves out the steps with a count of zero, so an expected list names only the steps that were
// reached.
std::vector<std::string> funnelCounts(const AnalyticsReport& r) {
    std::vector<std::string> out;
    for (auto& s : r.funnel)
        if (s.count > 0) out.push_back(s.label + "=" + std::to_string(s.count));
    return out;
}

TEST(AnalyticsReport, EachTableCountsItsEvents) {
    struct Case {
        const char* what;
        std::vector<std::string> events;
        std::function<void(const AnalyticsReport&)> check;
    };
    const std::vector<Case> cases = {
        {"a level failed twice then won",
         {"P Start Level 0", "D Levels:0:Started=1", "P Fail Level 0", "D Levels:0:Failed", "P Start Level 0",
          "P Fail Level 0", "P Start Level 0", "P Complete Level 0", "D Levels:0:Completed=42.5"},
         [](const AnalyticsReport& r) {
             ASSERT_EQ(r.levels.size(), 1u);
             // Events number levels from 0 and the report from 1, so "Level 0" is found under key
             // 1.
             const auto& l = r.levels.at(1);
             // Three starts and two failures match the progression entries. The design events for
             // the same level occur once each and must not be added on top.
             EXPECT_EQ(l.starts, 3);
             EXPECT_EQ(l.completions, 1);
             EXPECT_EQ(l.failures, 2);
             EXPECT_DOUBLE_EQ(r.levelSeconds, 42.5);
             // One completion in three starts gives 33.3%. The spacing is part of the check, so a
             // change to the column widths breaks it.
             EXPECT_NE(r.text().find("  1           3            1         2            33.3%"), std::string::npos)
                 << r.text();
         }},
        {"sessions: a regain repeats a number, only ended ones add time",
         {"D GameLaunched", "D Session:0:Started=0", "D Session:0:Started=0", "D Session:0:Played=61",
          "D Session:1:Started=5", "D Session:1:Played=59.5", "D Session:2:Started=1"},
         [](const AnalyticsReport& r) {
             EXPECT_EQ(r.launches, 1);
             // Four start events carry three different numbers, 0, 1 and 2, and a repeated number
             // is the same session.
             EXPECT_EQ(r.sessions, 3);
             // 61 + 59.5 = 120.5 s. Session 2 has no Played event and adds nothing. The text
             // rounds the sum up to 121 s, shown as 0:02:01.
             EXPECT_DOUBLE_EQ(r.sessionSeconds, 120.5);
             EXPECT_NE(r.text().find("Sessions: 3, play time 0:02:01"), std::string::npos) << r.text();
         }},
        {"the funnel: first starts of the levels, beyond ten left out",
         {"D GameLaunched", "D Levels:0:Started=0", "D Levels:1:Started=30", "D Levels:1:Started=31",
          "D Levels:10:Started=99"},
         [](const AnalyticsReport& r) {
             // One step for the launch and ten for the levels. Levels:10 would be level 11, so it
             // has no step.
             ASSERT_EQ(r.funnel.size(), 11u);
             EXPECT_EQ(funnelCounts(r), (std::vector<std::string>{"launched=1", "level 1=1", "level 2=2"}));
             // Shares are taken against launches: two first starts over one launch is 200.0%, so a
             // share is not capped at 100%.
             EXPECT_NE(r.text().find("level 2         2       200.0%"), std::string::npos) << r.text();
         }},
        {"ads by placement",
         {"D Rewarded:ExtraCoins:Triggered=3", "D Rewarded:ExtraCoins:Triggered=4", "D Rewarded:Revive:Triggered=2",
          "D Rewarded:FirstWatched:Revive=2", "D Rewarded:FirstWatchedSession:Revive=2",
          "D Interstitials:ShowSucceeded=5", "D Interstitials:ShowSucceeded=6", "D Rewarded:Unlock:Suggested=1"},
         [](const AnalyticsReport& r) {
             // The rows come sorted by placement and then by kind, with capitals before small
             // letters, which puts "between levels" last. The value after the equals sign is the
             // level and plays no part in the count.
             EXPECT_EQ(r.ads, (std::vector<AnalyticsReport::AdRow>{{"ExtraCoins", "rewarded watched", 2},
                                                                   {"Revive", "first rewarded ever", 1},
                                                                   {"Revive", "first rewarded of a run", 1},
                                                                   {"Revive", "rewarded watched", 1},
                                                                   {"Unlock", "rewarded offered", 1},
                                                                   {"between levels", "interstitial requested", 2}}));
         }},
        {"resource flows summed per flow, currency, type and id",
         {"R Source Soft 500 level 0", "R Source Soft 250 level 0", "R Sink Soft 1000 shop Skin_Mint"},
         [](const AnalyticsReport& r) {
             // The two Source entries agree in all four keys, so they merge into one row with
             // count 2 and sum 500 + 250 = 750.
             EXPECT_EQ(r.resources, (std::vector<AnalyticsReport::FlowRow>{{"Sink", "Soft", "shop", "Skin_Mint", 1, 1000},
                                                                          {"Source", "Soft", "level", "0", 2, 750}}));
         }},
        {"nothing recorded (consent declined)",
         {},
         [](const AnalyticsReport& r) {
             EXPECT_EQ(r.events, 0u);
             EXPECT_TRUE(r.levels.empty());
             EXPECT_EQ(funnelCounts(r), std::vector<std::string>{});
             // With no launches there is nothing to divide by, so the share is printed as a dash.
             EXPECT_NE(r.text().find("launched        0            -"), std::string::npos) << r.text();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(AnalyticsReport::fromText(sink(c.events), ""));
    }
}

TEST(AnalyticsReport, AnEventInBothFilesCountsOnceAndBadLinesAreNamed) {
    // These two events get ids 1 and 2. The queue below starts at 2, so its first line is the same
    // event again.
    const std::string delivered = sink({"D GameLaunched", "P Start Level 0"});
    // A kill between delivery and emptying the queue: the queue still holds event 2, plus a
    // new one and a torn line.
    const std::string queued = sink({"P Start Level 0", "P Complete Level 0"}, 2) + "{\"eventId\":9,\"ki";
    AnalyticsReport r = AnalyticsReport::fromText(delivered + "not json\n", queued);
    // The ids 1, 2 and 3 remain. Counting the repeated event 2 again would give 4 here and two
    // starts below.
    EXPECT_EQ(r.events, 3u);
    EXPECT_EQ(r.levels.at(1).starts, 1);
    EXPECT_EQ(r.levels.at(1).completions, 1);
    // A skipped line is named by its file and its line number counted from 1, with those of the
    // sink ahead of those of the queue.
    EXPECT_EQ(r.skipped, (std::vector<std::string>{"analytics_sink.jsonl:3: not a JSON object",
                                                    "analytics_queue.jsonl:3: not a JSON object"}));
}

// Adds nothing to the storage fixture and only gives these tests their own group name.
struct ReportFolder : flowtest::StorageFixture {};

TEST_F(ReportFolder, AFolderWithoutAnalyticsFilesIsAProblemAndTheChartShowsEveryStep) {
    // The folder exists but holds neither file yet, so the problem names the folder itself.
    auto missing = AnalyticsReport::fromFolder(dir);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.problem().file, dir);
    // Only the sink is written. A missing queue file is no problem as long as the other one is
    // there.
    write("analytics_sink.jsonl", sink({"D GameLaunched", "D Levels:0:Started=0", "D Levels:1:Started=0"}));
    auto r = AnalyticsReport::fromFolder(dir);
    ASSERT_TRUE(r.ok());
    const std::string svg = r.value().funnelSvg();
    // Searching backwards from position 0 can only match at the very start, so this tests the
    // prefix.
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    // Level 10 was never reached, yet its step must be drawn, unlike in funnelCounts, which hides
    // empty steps.
    for (const char* label : {">launched<", ">level 1<", ">level 2<", ">level 10<"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
    EXPECT_NE(svg.find(">1 (100.0%)<"), std::string::npos);
    // With one launch to divide by, an unreached step reads 0.0%.
    EXPECT_NE(svg.find(">0 (0.0%)<"), std::string::npos);
}

} // namespace
