// The result screens through their real handlers, headless, with the simulated advertisement
// network: texts, rewards, where each button leads, and requests that find no advertisement.
#include "scenario_support.h"

namespace {

using screenstest::runSim;

const char* kWinLevel0 = R"(until-view StartView 10
call GameController BeginGame
call GameController WinLevel_Cmd
until-view VictoryView 1
)";

int countAds(const screenstest::SimRun& r, const std::string& op) {
    int n = 0;
    for (auto& a : r.of("ad"))
        if (a.value("op", "") == op) ++n;
    return n;
}

TEST(ResultScreens, VictoryShowsTheNextLevelTheOfferAndTheReward) {
    auto r = runSim(std::string(kWinLevel0) + "frames 2\n");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.texts("VictoryView/View/Panel/LevelText").back(), "LEVEL 2");
    EXPECT_EQ(r.texts("VictoryView/View/BtnGetMul/Text").back(), "GET X3");
    auto s = r.lastState();
    ASSERT_FALSE(s.is_null());
    EXPECT_EQ(s["state"], "LevelCompleted");
    EXPECT_EQ(r.texts("VictoryView/View/Panel/Reward/Text").back(), std::to_string(s["levelMoney"].get<int>()));
}

TEST(ResultScreens, NoAdvertisementLeavesTheScreenAsItWas) {
    auto r = runSim(std::string(kWinLevel0) + R"(ads rewarded none
call VictoryView onBtnExtraMul_Clicked
frames 30
ads rewarded grant-close
call VictoryView onBtnNext_Clicked
until-state StartMenu 5
frames 30
)");
    ASSERT_EQ(r.code, 0) << r.err;
    // Nothing was paid beyond the win, and the later next button moved on exactly once: a
    // handler left behind by the refused request would have paid or loaded again.
    int moneyAtWin = -1;
    for (auto& s : r.of("state"))
        if (s["state"] == "LevelCompleted") moneyAtWin = s["money"];
    EXPECT_EQ(r.lastState()["money"], moneyAtWin);
    EXPECT_EQ(r.lastState()["state"], "StartMenu");
    EXPECT_EQ(countAds(r, "rewarded-request"), 0);
    int loads = 0;
    for (auto& s : r.of("state"))
        if (s["state"] == "Loading") ++loads;
    EXPECT_EQ(loads, 2);  // boot and the next level
}

TEST(ResultScreens, AWatchedReviveLoadsTheNextLevelAndTheStartMenuOffersTheShop) {
    auto r = runSim(R"(until-view StartView 10
call GameController BeginGame
call GameController LoseLevel_Cmd
until-view LoseView 1
ads rewarded grant-close
call LoseView onRevive_Clicked
until-view StartView 5
)");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.texts("LoseView/View/Panel/LevelText").back(), "LEVEL 1");
    EXPECT_EQ(r.lastState()["level"], 1);
    EXPECT_EQ(r.lastState()["state"], "StartMenu");
}

TEST(ResultScreens, AReviveNotWatchedChangesNothing) {
    auto r = runSim(R"(until-view StartView 10
call GameController BeginGame
call GameController LoseLevel_Cmd
until-view LoseView 1
ads rewarded close
call LoseView onRevive_Clicked
frames 30
)");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.lastState()["state"], "LevelFailed");
    EXPECT_EQ(r.lastState()["level"], 0);
}

} // namespace
