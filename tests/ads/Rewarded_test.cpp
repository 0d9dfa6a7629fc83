// The advertisement facade and entry point on the shipped boot scene: the interstitial
// interval, the development switch, availability, outcomes and what reaches analytics.
#include <string>
#include <vector>

#include "../analytics/game_boot_fixture.h"
#include "ads/Rewarded.h"
#include "ads/ZorazRewarded.h"
#include "flow/GameController.h"
#include "flow/models/GameModel.h"

namespace {

using Kernel::Advertising::Rewarded;
using Kernel::Advertising::ZorazRewarded;

// Boots the shipped scene through the shared fixture and drives the ads by calling the entry
// point, as the game would. Outcomes are read in two places: the facade's events, which a handler
// counts, and the captured trace, which holds what the network and analytics were given.
struct Ads : gametest::GameBoot {
    Rewarded* facade() const { return find<Rewarded>(); }
    ZorazRewarded* entry() const { return find<ZorazRewarded>(); }
    Models::GameModel* model() const { return find<Controllers::GameController>()->gameModel.get(); }
    // Runs past the boot, then forgets the records so far.
    void settle() {
        // The boot leaves records of its own, and the tests compare whole lists of events, so
        // those records must be gone before a test acts.
        frames(10);
        engine::Trace::clearCaptured();
    }
    // Parses each captured ad record and keeps its op in order of capture, so a test can compare
    // the whole sequence and not just look for one entry.
    std::vector<std::string> adOps() const {
        std::vector<std::string> out;
        for (auto& r : records("ad")) out.push_back(engine::parseJson(r).value["op"].get<std::string>());
        return out;
    }
    static bool has(const std::vector<std::string>& list, const std::string& e) {
        for (auto& x : list)
            if (x == e) return true;
        return false;
    }
};

TEST_F(Ads, InterstitialsKeepTheirIntervalAndARefusalIsReportedInsideTheCall) {
    boot();
    settle();
    int shown = 0;
    facade()->InterstitialShownEvent.add(this, {}, [&] { ++shown; });
    // The level becomes the value of the analytics event, hence the "=2" expected below.
    model()->Level = 2;

    // Within the first 45 s: refused, raised before the call returns, still reported.
    entry()->ShowInterstitial();
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(adOps().empty()) << "the network was never asked";
    EXPECT_EQ(events(), (std::vector<std::string>{"Interstitials:ShowSucceeded=2"}));

    // After the interval: handed to the network, raised when the ad closes.
    clock->advanceSeconds(46);
    // 46 s is past the 45 s wait, so this call is accepted. The counter stays at 1 until frames
    // run, because the event now waits for the ad to close.
    entry()->ShowInterstitial();
    EXPECT_EQ(shown, 1);
    frames(3);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(adOps(), (std::vector<std::string>{"interstitial-request", "interstitial-shown", "interstitial-closed"}));

    // 30 s after that request: refused at once.
    clock->advanceSeconds(30);
    entry()->ShowInterstitial();
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(adOps().size(), 3u);

    // The interval counts from the request, so 46 s after it another may show.
    clock->advanceSeconds(16);
    // 30 + 16 = 46 s since the accepted request. Had the refusal at 30 s restarted the interval,
    // only 16 s would have passed and this would be false.
    EXPECT_TRUE(facade()->IsInterstitialAvailable());
    engine::AdNetwork::shared().setInterstitialMode("none");
    EXPECT_FALSE(facade()->IsInterstitialAvailable()) << "no fill: refused";
    entry()->ShowInterstitial();
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(events().size(), 4u) << "every request is reported";
}

TEST_F(Ads, DebugGrantsInsideTheCallAndReportsBeforeTheScreensHandler) {
    boot([](engine::World& w) { w.findFirst<Rewarded>(true)->Debug = true; });
    settle();
    model()->Level = 4;
    std::vector<std::string> seen;
    facade()->RewardedShownEvent.add(this, {}, [&](bool shown) {
        // The handler looks at the captured events while it runs, so the second entry shows
        // whether analytics had the grant before the screen did.
        seen.push_back(shown ? "true" : "false");
        seen.push_back(has(events(), "Rewarded:Revive:Triggered=4") ? "reported before" : "not reported yet");
    });
    entry()->ShowRewarded("Revive");
    EXPECT_EQ(seen, (std::vector<std::string>{"true", "reported before"}));
    EXPECT_EQ(entry()->lastReason, "Revive");
    EXPECT_EQ(entry()->lastLevel, 4);
    EXPECT_TRUE(adOps().empty()) << "the development provider never reaches the network";

    // The network's own outcomes do not reach the game in this mode.
    seen.clear();
    // Plays an ad on the network directly, past the facade, to show that its outcome is not passed
    // on.
    engine::AdNetwork::shared().playRewarded();
    frames(5);
    EXPECT_TRUE(seen.empty());
}

TEST_F(Ads, NoRewardedAdAvailableChangesNothing) {
    boot();
    settle();
    model()->Level = 1;
    // Without this accepted request, the last reason and level would still hold their initial
    // values and the checks below could not tell "unchanged" from "never set".
    entry()->ShowRewarded("ExtraCoins");  // accepted: sets the last reason
    frames(3);
    engine::Trace::clearCaptured();
    engine::AdNetwork::shared().setRewardedMode("none");
    int raised = 0;
    facade()->RewardedShownEvent.add(this, {}, [&](bool) { ++raised; });
    // Differs from the accepted request's level 1, so a refused request that overwrote the last
    // level would show.
    model()->Level = 7;
    entry()->ShowRewarded("Unlock");
    frames(5);
    EXPECT_EQ(raised, 0);
    EXPECT_EQ(entry()->lastReason, "ExtraCoins");
    EXPECT_EQ(entry()->lastLevel, 1);
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(adOps().empty());
}

TEST_F(Ads, NetworkOutcomesReachTheCallersWithAnalyticsOnlyForAGrant) {
    // One network mode with what the game's handler gets and what analytics gets. In "grant-close"
    // the handler hears true and then false, yet one event is reported, since only the grant
    // counts.
    struct Case {
        const char* mode;
        std::vector<bool> raised;
        std::vector<std::string> events;
    } cases[] = {
        {"grant-close", {true, false}, {"Rewarded:ExtraCoins:Triggered=3"}},
        {"close", {false}, {}},
        {"grant", {true}, {"Rewarded:ExtraCoins:Triggered=3"}},
    };
    boot();
    settle();
    model()->Level = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        engine::Trace::clearCaptured();
        ASSERT_TRUE(engine::AdNetwork::shared().setRewardedMode(c.mode));
        std::vector<bool> raised;
        facade()->RewardedShownEvent.add(this, {}, [&](bool s) { raised.push_back(s); });
        entry()->ShowRewarded("ExtraCoins");
        EXPECT_TRUE(raised.empty());
        frames(4);
        // The handler holds a reference to this round's local list, so it must be gone before the
        // round ends and the next one adds its own.
        facade()->RewardedShownEvent.remove(this, {});
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(events(), c.events);
        auto ads = records("ad");
        ASSERT_FALSE(ads.empty());
        EXPECT_NE(ads[0].find(R"("op":"rewarded-request","reason":"ExtraCoins")"), std::string::npos) << ads[0];
    }
}

TEST_F(Ads, TheGameFlowGoesOnAfterAShownInterstitial) {
    boot([](engine::World& w) {
        w.findFirst<Controllers::GameController>(true)->globals->InterstitialEnabled = true;
    });
    frames(10);
    auto* gc = find<Controllers::GameController>();
    ASSERT_EQ(model()->State, Models::GameState::StartMenu);
    gc->BeginGame();
    gc->WinLevel_Cmd();
    // Takes the clock past the 45 s interval. A refused ad would be reported inside the call, and
    // the wait checked below would not be seen.
    clock->advanceSeconds(60);
    gc->NextLevel(true);
    EXPECT_EQ(model()->State, Models::GameState::LevelCompleted) << "waits for the ad to close";
    frames(2);
    EXPECT_EQ(model()->State, Models::GameState::Loading);
}

} // namespace
