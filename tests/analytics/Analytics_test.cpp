// The analytics event layer and the game-state bridge on the shipped boot scene: launch and
// sessions with their cap, level play time over failed attempts, the rewarded firsts, money,
// the state table, and the model file's exact text.
#include <string>
#include <vector>

#include "analytics/Analytics.h"
#include "analytics/ZorazAnalytics.h"
#include "flow/GameController.h"
#include "flow/models/GameModel.h"
#include "game_boot_fixture.h"

namespace {

using Kernel::Analysis::Analytics;
using Models::GameState;

// Plays the shipped scene with a clock the test moves by hand and compares the captured events
// with exact lists. A test either goes through the controller, as a player would, or calls the
// analytics layer directly. Calling boot() again stands for another launch: the saved model
// carries over, and the run before it ends.
struct AnalyticsFlow : gametest::GameBoot {
    // The fixture clock's starting moment in ticks, from which the expected times in the model
    // file are worked out.
    const int64_t t0 = engine::Clock::ticksFromDate(2026, 1, 1, 12, 0, 0);
    Analytics* analytics() const { return find<Analytics>(); }
    Controllers::GameController* controller() const { return find<Controllers::GameController>(); }
    Models::GameModel* model() const { return controller()->gameModel.get(); }
    // Cuts each event at its equals sign, for tests where the order matters and the values do not.
    // An event without a value is kept whole, because the failed search gives the largest
    // position.
    static std::vector<std::string> namesOnly(std::vector<std::string> list) {
        for (auto& e : list) e = e.substr(0, e.find('='));
        return list;
    }
    // Looks at the state before each frame, so it runs none if the state is already reached. The
    // false result after the last frame lets the caller stop with an assertion instead of looping
    // forever.
    bool runUntil(GameState s, int maxFrames = 200) {
        for (int i = 0; i < maxFrames && model()->State != s; ++i) frames(1);
        return model()->State == s;
    }
};

TEST_F(AnalyticsFlow, AFreshInstallSendsTheLaunchThenTheFirstSession) {
    boot();
    world->notifyFocus(true);
    EXPECT_EQ(events(), (std::vector<std::string>{"GameLaunched", "Session:0:Started=0"}));
    // The next launch sends no launch event; its session counts on from the ended one.
    clock->advanceSeconds(30);
    // Quitting ends session 0 and saves the count, which is why the next launch starts with number
    // 1.
    world->notifyQuit();
    clock->advanceSeconds(120);
    engine::Trace::clearCaptured();
    boot();
    world->notifyFocus(true);
    EXPECT_EQ(events(), (std::vector<std::string>{"Session:1:Started=2"}));
}

TEST_F(AnalyticsFlow, SessionEventsStopAfterTheHundredthEndedSession) {
    // With 99 sessions ended, the next one has number 99 and is the hundredth. The launch flag is
    // set too, so no launch event gets into the list.
    write("AnalyticsModel.save", R"({"GameLauched":true,"NumSessions":99})");
    boot();
    world->notifyFocus(true);
    clock->advanceSeconds(5);
    world->notifyFocus(false);  // losing focus does nothing
    world->notifyFocus(true);   // a regain is another start of the same session number
    clock->advanceSeconds(4);
    world->notifyQuit();
    EXPECT_EQ(namesOnly(events()),
              (std::vector<std::string>{"Session:99:Started", "Session:99:Started", "Session:99:Played"}));
    // The regain restarts the timing as well: 4 s since then, not 5 + 4 = 9.
    EXPECT_EQ(valueOf("Session:99:Played"), 4);
    engine::Trace::clearCaptured();
    // The hundredth session has ended, so starts and ends send nothing, neither in this run nor
    // after a new boot, and the saved count stays at 100.
    world->notifyFocus(true);
    world->notifyQuit();
    boot();
    world->notifyFocus(true);
    world->notifyQuit();
    EXPECT_TRUE(events().empty());
    EXPECT_NE(read("AnalyticsModel.save").find(R"("NumSessions":100)"), std::string::npos);
}

TEST_F(AnalyticsFlow, ALevelFailedTwiceThenWonReportsThePlayTimeOfAllThreeAttempts) {
    boot();
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    engine::Trace::clearCaptured();
    const double attempts[] = {10, 20, 30};
    for (int i = 0; i < 3; ++i) {
        controller()->BeginGame();
        clock->advanceSeconds(attempts[i]);
        if (i < 2) {
            controller()->LoseLevel_Cmd();
            controller()->RestartLevel(false);
            // The next attempt may begin only from the start menu, so the reload has to finish
            // first.
            ASSERT_TRUE(runUntil(GameState::StartMenu));  // loading time is no play time
        } else {
            controller()->WinLevel_Cmd();
        }
    }
    auto names = namesOnly(events());
    // The progression entry "Start Level 0" is sent on each attempt, but "Levels:0:Started" only
    // on the first.
    EXPECT_EQ(names, (std::vector<std::string>{"Start Level 0", "Levels:0:Started", "Fail Level 0", "Levels:0:Failed",
                                               "Start Level 0", "Fail Level 0", "Levels:0:Failed", "Start Level 0",
                                               "Complete Level 0", "Levels:0:Completed"}));
    // 10 + 20 + 30 = 60 s: the failed attempts are added up and reported with the win.
    EXPECT_EQ(valueOf("Levels:0:Completed"), 60);
    // The next level starts afresh.
    controller()->NextLevel(false);
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    engine::Trace::clearCaptured();
    controller()->BeginGame();
    // A new "Levels:1:Started" shows that the win cleared the mark of a started level, which had
    // held back the repeats on level 0.
    EXPECT_EQ(namesOnly(events()), (std::vector<std::string>{"Start Level 1", "Levels:1:Started"}));
}

TEST_F(AnalyticsFlow, FailedAttemptsOfEarlierRunsCountAndTheLevelStartsOnlyOnce) {
    boot();
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    controller()->BeginGame();
    clock->advanceSeconds(12);
    controller()->LoseLevel_Cmd();
    controller()->BeginGame();  // an attempt cut short by closing the app adds nothing
    clock->advanceSeconds(100);
    // The failed attempt's 12 s and the mark of a started level must come back from the saved file
    // here.
    boot();
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    engine::Trace::clearCaptured();
    controller()->BeginGame();
    clock->advanceSeconds(8);
    controller()->WinLevel_Cmd();
    // "Levels:0:Started" is absent because the earlier run already sent it.
    EXPECT_EQ(namesOnly(events()), (std::vector<std::string>{"Start Level 0", "Complete Level 0", "Levels:0:Completed"}));
    // 12 s from the failed attempt and 8 s from the winning one. The 100 s of the unfinished
    // attempt are lost.
    EXPECT_EQ(valueOf("Levels:0:Completed"), 20);
}

TEST_F(AnalyticsFlow, TheTimeSinceTheFirstLaunchKeepsGrowingAcrossLaunches) {
    boot();
    clock->advanceSeconds(3600);
    boot();
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    engine::Trace::clearCaptured();
    controller()->BeginGame();
    // Counted from the second boot, the value would fall far short of 3600.
    EXPECT_GE(valueOf("Levels:0:Started"), 3600);
    // The first launch time is written once, and a later launch must leave it alone.
    EXPECT_NE(read("AnalyticsModel.save").find("\"GameLauchedTime\":" + std::to_string(t0)), std::string::npos);
}

TEST_F(AnalyticsFlow, TheModelFileHoldsEveryCounterInNameOrder) {
    boot();
    // Before the first focus no session runs, which the file shows as a start time of -1. Counters
    // that have not moved are left out.
    EXPECT_EQ(read("AnalyticsModel.save"), "{\"GameLauched\":true,\"GameLauchedTime\":" + std::to_string(t0) +
                                               ",\"SessionStartTime\":-1}");
    Analytics* a = analytics();
    world->notifyFocus(true);
    clock->advanceSeconds(10);
    // The timeline from t0: the session starts at 0 s, the level at 10 s, it fails at 11.5 s with
    // 1.5 s played, and the session ends at 13.5 s.
    a->LevelStarted(0);
    clock->advanceSeconds(1.5);
    a->LevelFailed(0);
    a->FirstTakenRewardedEver("Revive", 0);
    clock->advanceSeconds(2);
    a->SessionEnded();
    const int64_t s = engine::Clock::ticksPerSecond;
    // The text must match to the letter, key spellings included, since files saved earlier are
    // read back by these names. 13.5 s is written as 135 * s / 10 to stay in whole ticks.
    EXPECT_EQ(read("AnalyticsModel.save"),
              "{\"CurrentLevelStarted\":true,\"CurrentLevelStartTime\":" + std::to_string(t0 + 10 * s) +
                  ",\"CurrentLevelTotalPlaytime\":1.5,\"FirstTakenRewardedEver\":true,\"GameLauched\":true,"
                  "\"GameLauchedTime\":" +
                  std::to_string(t0) + ",\"LastOnlineTime\":" + std::to_string(t0 + 135 * s / 10) +
                  ",\"NumSessions\":1,\"SessionStartTime\":" + std::to_string(t0) + "}");
}

TEST_F(AnalyticsFlow, RewardedFirstsOncePerInstallAndOncePerRun) {
    boot();
    engine::Trace::clearCaptured();
    // This one video takes both firsts, for the install and for the run, so the Revive video after
    // it sends neither.
    analytics()->RewardedVideoShown("ExtraCoins", 2);
    analytics()->RewardedVideoShown("Revive", 3);
    analytics()->RewardedSuggested("Unlock", 3);
    analytics()->BonusLevelStarted("Gold", 4);
    boot();
    // The new run has its own first again, while the install's first is remembered in the saved
    // file.
    analytics()->RewardedVideoShown("Unlock", 5);
    EXPECT_EQ(events(), (std::vector<std::string>{"Rewarded:FirstWatched:ExtraCoins=2",
                                                  "Rewarded:FirstWatchedSession:ExtraCoins=2",
                                                  "Rewarded:Unlock:Suggested=3", "Bonus:Gold:Started=4",
                                                  "Session:0:Played=0",  // the first run ends
                                                  "Rewarded:FirstWatchedSession:Unlock=5"}));
}

TEST_F(AnalyticsFlow, MoneyFlowsOnlyForPositiveAmounts) {
    boot();
    engine::Trace::clearCaptured();
    Analytics* a = analytics();
    // Zero and negative amounts are dropped without a record, so only the last two of these four
    // calls count.
    a->AddMoney(0, "coins", "level", "1");
    a->SpendMoney(-5, "coins", "shop", "x");
    a->AddMoney(500, "coins", "level", "1");
    a->SpendMoney(40, "coins", "shop", "Skin_Gold");
    auto recs = records("analytics");
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_NE(recs[0].find(R"("kind":"resource","flow":"Source","amount":500,"currency":"coins","type":"level","id":"1")"),
              std::string::npos)
        << recs[0];
    // Spending keeps a positive amount, and the flow field alone tells it from income.
    EXPECT_NE(recs[1].find(R"("flow":"Sink","amount":40)"), std::string::npos) << recs[1];
}

TEST_F(AnalyticsFlow, TheBridgeReportsLevelsAndTutorialStepsByState) {
    // A state and what entering it must send. The empty lists matter as much as the others: they
    // pin down the states that must stay silent.
    struct Case {
        GameState state;
        std::vector<std::string> events;
    } cases[] = {
        {GameState::TutorialStep1Started, {"Tutorial:1:Started"}},
        {GameState::TutorialStep1Completed, {"Tutorial:1:Completed"}},
        {GameState::TutorialStep1Failed, {"Tutorial:1:Failed"}},
        {GameState::TutorialStep2Started, {"Tutorial:2:Started"}},
        {GameState::TutorialStep2Completed, {"Tutorial:2:Completed"}},
        {GameState::TutorialStep2Failed, {"Tutorial:2:Failed"}},
        {GameState::Game, {"Start Level 5", "Levels:5:Started"}},
        {GameState::LevelFailed, {"Fail Level 5", "Levels:5:Failed"}},
        {GameState::LevelCompleted, {"Complete Level 4", "Levels:4:Completed"}},  // the number has moved on
        {GameState::Loading, {}},
        {GameState::StartMenu, {}},
        {GameState::ItemUnlocked, {}},
        {GameState::Advertisement, {}},
        {GameState::Shop, {}},
        {GameState::Unknown, {}},
    };
    boot();
    ASSERT_NE(Kernel::Analysis::ZorazAnalytics::Instance(), nullptr);
    model()->Level = 5;
    // The cases share one boot and its level counters, so their order counts: "Levels:5:Started"
    // goes out only on the first start of the level.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.state));
        engine::Trace::clearCaptured();
        // Sets the state and raises the event by hand, without the controller, so states that are
        // hard to reach in play are covered and the level number stays at 5.
        model()->State = c.state;
        model()->StateChangedEvent.raise();
        EXPECT_EQ(namesOnly(events()), c.events);
    }
}

TEST_F(AnalyticsFlow, TheDebugSwitchDropsEveryEvent) {
    // Set through the boot callback so that the launch event is dropped too, not just those sent
    // after the boot.
    boot([](engine::World& w) { w.findFirst<Analytics>(true)->Debug = true; });
    world->notifyFocus(true);
    analytics()->LevelStarted(0);
    EXPECT_TRUE(events().empty());
    // In this mode the analytics service is not even started.
    EXPECT_FALSE(engine::AnalyticsService::shared().initialized());
    // The counters still move and are saved.
    EXPECT_NE(read("AnalyticsModel.save").find(R"("CurrentLevelStarted":true)"), std::string::npos);
}

} // namespace
