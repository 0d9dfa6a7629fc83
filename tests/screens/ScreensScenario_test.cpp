// The screens as scenarios see them: `until-view` waits on the screen's type name and the
// trace carries a "view" record per visibility change.
#include "scenario_support.h"

namespace {

using screenstest::runSim;

TEST(ScreensScenario, UntilViewWaitsForTheNamedScreen) {
    auto r = runSim(R"(until-view StartView 10
call GameController BeginGame
until-view ZorazProgressBar 1
until-view CoinCounterView 1
)");
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> shown;
    for (auto& v : r.of("view"))
        if (v["visible"].get<bool>()) shown.push_back(v["name"]);
    EXPECT_EQ(shown, (std::vector<std::string>{"LoadingView", "StartView", "ZorazProgressBar", "CoinCounterView"}));
    EXPECT_EQ(r.lastState()["state"], "Game");
}

TEST(ScreensScenario, UntilViewFailsForAScreenThatNeverShows) {
    auto r = runSim("until-view StartView 10\nuntil-view CoinCounterView 0.5\n");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("until-view CoinCounterView"), std::string::npos) << r.err;
    auto unknown = runSim("until-view NoSuchView 0.2\n");
    EXPECT_EQ(unknown.code, 2);
}

} // namespace
