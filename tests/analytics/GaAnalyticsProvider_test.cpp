// The production analytics provider: status and flow mapping onto the service's codes, and the
// five calls arriving at the service with their arguments.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "analytics/GaAnalyticsProvider.h"
#include "platform/analytics_service/analytics_service.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/json/json.h"

using namespace Kernel::Analysis;
using engine::AnalyticsFlow;
using engine::AnalyticsProgressStatus;

namespace {

// Checks the status and flow mappings as plain functions, then drives a provider component in a
// test world and reads back what the service put in the trace. The fixture shuts the shared
// service down, points it at a fresh temporary folder and captures trace lines in memory, so a
// call is judged by the newest captured line. Service, trace and log outlive a single test, which
// is why TearDown puts them back. Events count only after Initialize.
TEST(GaAnalyticsProviderMapping, StatusCodesAreOursPlusOneAndUnknownIsUndefined) {
    struct Case {
        int ours;
        AnalyticsProgressStatus theirs;
    } cases[] = {
        {0, AnalyticsProgressStatus::Start},
        {1, AnalyticsProgressStatus::Complete},
        {2, AnalyticsProgressStatus::Fail},
        {3, AnalyticsProgressStatus::Undefined},
        {-1, AnalyticsProgressStatus::Undefined},
    };
    for (const Case& c : cases) {
        // The cast lets the table pass codes outside the three mapped ones: 2 gives Fail, which is
        // 2 + 1 = 3, while 3 and -1 both give Undefined.
        EXPECT_EQ(GaAnalyticsProvider::MapStatus(static_cast<ProgressionStatus>(c.ours)), c.theirs) << c.ours;
        if (c.theirs != AnalyticsProgressStatus::Undefined) {
            EXPECT_EQ(static_cast<int>(c.theirs), c.ours + 1);
        }
    }
}

TEST(GaAnalyticsProviderMapping, SourceStaysSourceEverythingElseIsSink) {
    EXPECT_EQ(GaAnalyticsProvider::MapFlow(ResourceFlowType::Source), AnalyticsFlow::Source);
    EXPECT_EQ(GaAnalyticsProvider::MapFlow(ResourceFlowType::Sink), AnalyticsFlow::Sink);
    // A value that is not Source counts as Sink instead of being refused.
    EXPECT_EQ(GaAnalyticsProvider::MapFlow(static_cast<ResourceFlowType>(7)), AnalyticsFlow::Sink);
}

struct GaProviderTest : ::testing::Test {
    engine::World world;
    std::filesystem::path dir;
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char tmpl[] = "/tmp/zoraz-ga-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr) << std::strerror(errno);
        dir = tmpl;
        engine::Log::setConsoleEnabled(false);
        auto& svc = engine::AnalyticsService::shared();
        // An earlier test may have left the shared service initialised;
        // EveryCallReachesTheServiceWithItsArguments needs it to start uninitialised.
        svc.shutdown();
        engine::AnalyticsServiceSettings s;
        s.folder = dir.string();
        svc.configure(s);
        engine::Trace::clearCaptured();
        engine::Trace::captureInMemory(true);
    }
    void TearDown() override {
        engine::AnalyticsService::shared().shutdown();
        engine::AnalyticsService::shared().configure({});
        engine::Trace::captureInMemory(false);
        engine::Trace::clearCaptured();
        engine::Log::setConsoleEnabled(true);
        std::filesystem::remove_all(dir);
    }
    // Cuts everything before "kind" and puts the opening brace back, so tests compare only the
    // event's own fields. No captured line gives an empty string.
    std::string lastTrace() const {
        const auto& c = engine::Trace::captured();
        if (c.empty()) return {};
        std::string l = c.back();
        return "{" + l.substr(l.find("\"kind\""));
    }
};

TEST_F(GaProviderTest, EveryCallReachesTheServiceWithItsArguments) {
    auto& p = world.createObject("analytics").addComponent<GaAnalyticsProvider>();
    p.DesignEvent("early");  // before Initialize the service refuses
    EXPECT_TRUE(engine::Trace::captured().empty());
    p.Initialize();
    EXPECT_TRUE(engine::AnalyticsService::shared().initialized());

    p.ProgressionEvent(ProgressionStatus::Complete, "Level 5");
    EXPECT_EQ(lastTrace(), R"({"kind":"progression","status":"Complete","name":"Level 5"})");
    // Code 9 has no mapping, yet the event is still sent, as Undefined.
    p.ProgressionEvent(static_cast<ProgressionStatus>(9), "Level 5");
    EXPECT_EQ(lastTrace(), R"({"kind":"progression","status":"Undefined","name":"Level 5"})");
    p.DesignEvent("GameLaunched");
    EXPECT_EQ(lastTrace(), R"({"kind":"design","name":"GameLaunched"})");
    p.DesignEvent("Rewarded:Revive:Triggered", 3.0f);
    EXPECT_EQ(lastTrace(), R"({"kind":"design","name":"Rewarded:Revive:Triggered","value":3})");
    p.ResourceEvent(ResourceFlowType::Sink, 250, "coins", "shop", "Skin_Gold");
    EXPECT_EQ(lastTrace(),
              R"({"kind":"resource","flow":"Sink","amount":250,"currency":"coins","type":"shop","id":"Skin_Gold"})");
    // Two progression, two design and one resource event make 5; "early" is not among them.
    EXPECT_EQ(engine::AnalyticsService::shared().deliver(), 5u);
}

TEST_F(GaProviderTest, TheBaseProviderDropsEverything) {
    auto& p = world.createObject("analytics").addComponent<AnalyticsProviderBase>();
    p.Initialize();
    p.DesignEvent("GameLaunched");
    p.ResourceEvent(ResourceFlowType::Source, 5, "coins", "level", "1");
    // Initialize was called on the base provider too, so this shows that it leaves the service
    // alone.
    EXPECT_FALSE(engine::AnalyticsService::shared().initialized());
    EXPECT_TRUE(engine::Trace::captured().empty());
}

} // namespace
