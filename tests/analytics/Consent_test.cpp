// The player's consent: asked on a fresh install before anything is sent; declined, nothing
// reaches the analytics queue or sink and ads are asked for as non-personalised; accepted
// later, events flow from then on.
#include <gtest/gtest.h>

#include "ads/ZorazRewarded.h"
#include "analytics/Analytics.h"
#include "app/runner.h"
#include "flow/GameController.h"
#include "flow/PlayerSettings.h"
#include "game_boot_fixture.h"
#include "screens/ConsentView.h"

namespace {

using Kernel::PlayerSettings;
using Models::GameState;

// Each test runs with fresh engine services, so a consent mode set here ends with the test.
struct Consent : gametest::GameBoot {
    PlayerSettings* settings() const { return find<PlayerSettings>(); }
    Controllers::GameController* controller() const { return find<Controllers::GameController>(); }
    // Returns false when the frames run out, so a caller's assertion fails instead of the test
    // hanging.
    bool runUntil(GameState s, int maxFrames = 200) {
        for (int i = 0; i < maxFrames && controller()->gameModel->State != s; ++i) frames(1);
        return controller()->gameModel->State == s;
    }
    // A launch that plays one level to its win, as far as analytics and ads see it.
    void launchAndPlay(PlayerSettings::ConsentMode mode) {
        // The mode must be set before the boot, so that the launch already runs under it.
        PlayerSettings::setConsentMode(mode);
        boot();
        world->notifyFocus(true);
        // A failed assertion here leaves only this helper, and the calling test goes on with its
        // own checks.
        ASSERT_TRUE(runUntil(GameState::StartMenu));
        controller()->BeginGame();
        frames(2);
        controller()->WinLevel_Cmd();
        askForRewarded();
    }
    void askForRewarded() {
        // A rewarded ad serves as the probe because its request record shows whether personalised
        // ads were asked for. The frames let the ad play out.
        find<Kernel::Advertising::ZorazRewarded>()->ShowRewarded("ExtraCoins");
        frames(3);
    }
    std::string delivered() const { return read(engine::AnalyticsService::kSinkFile); }
    std::string queued() const { return read(engine::AnalyticsService::kQueueFile); }
    static std::vector<std::string> adRequests() {
        std::vector<std::string> out;
        // Keeps the requests of every ad kind and drops the records of ads shown or closed.
        for (auto& r : records("ad"))
            if (r.find("-request") != std::string::npos) out.push_back(r);
        return out;
    }
};

TEST_F(Consent, DeclinedSendsNothingAcrossTwoLaunchesAndAsksForNonPersonalisedAds) {
    launchAndPlay(PlayerSettings::ConsentMode::Ask);
    auto* view = find<Views::ConsentView>();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->IsVisible()) << "a fresh install is asked";
    // The player answers only after a whole level, so the events of that level were held back
    // until now and must be thrown away.
    view->Decline();
    EXPECT_FALSE(view->IsVisible());
    world->notifyQuit();
    launchAndPlay(PlayerSettings::ConsentMode::Ask);
    EXPECT_FALSE(find<Views::ConsentView>()->IsVisible()) << "asked once";
    world->notifyQuit();
    // Forces a delivery, so an empty sink means that nothing was there to send and not that it was
    // still waiting.
    engine::AnalyticsService::shared().deliver();

    EXPECT_TRUE(records("analytics").empty());
    EXPECT_TRUE(delivered().empty() || delivered() == "<missing>") << delivered();
    EXPECT_TRUE(queued().empty() || queued() == "<missing>") << queued();
    EXPECT_EQ(find<Kernel::Analysis::Analytics>()->waitingCount(), 0u);
    EXPECT_EQ(read("SettingsModel.save"), R"({"Consent":"Denied"})");
    // The trace still holds the requests of both launches, including the one made before the
    // player had answered.
    const auto requests = adRequests();
    // Without this, an empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(requests.empty());
    for (auto& r : requests) EXPECT_NE(r.find("\"nonPersonalised\":true"), std::string::npos) << r;
}

TEST_F(Consent, TheRunsOwnDecisionIsNotSavedAndGrantedAdsArePersonalised) {
    struct Case {
        PlayerSettings::ConsentMode mode;
        bool events, personalised;
    };
    // Both cases use the same folder. As neither decision is saved, the second launch starts as
    // unanswered as the first.
    for (Case c : {Case{PlayerSettings::ConsentMode::Granted, true, true},
                   Case{PlayerSettings::ConsentMode::Denied, false, false}}) {
        engine::Trace::clearCaptured();
        launchAndPlay(c.mode);
        EXPECT_EQ(!records("analytics").empty(), c.events);
        const auto requests = adRequests();
        ASSERT_FALSE(requests.empty());
        // The field is left out altogether for personalised ads, so its absence is compared with
        // the expected flag.
        for (auto& r : requests)
            EXPECT_EQ(r.find("nonPersonalised") == std::string::npos, c.personalised) << r;
        EXPECT_FALSE(find<Views::ConsentView>()->IsVisible());
        EXPECT_EQ(read("SettingsModel.save"), "<missing>");
        world->notifyQuit();
    }
}

TEST_F(Consent, EventsBeforeTheFirstAnswerWaitAndGoOutOnAccept) {
    PlayerSettings::setConsentMode(PlayerSettings::ConsentMode::Ask);
    boot();
    world->notifyFocus(true);
    frames(2);
    EXPECT_TRUE(records("analytics").empty());
    // The two are the launch and the session start, held in memory with nothing in the trace yet.
    EXPECT_EQ(find<Kernel::Analysis::Analytics>()->waitingCount(), 2u);
    find<Views::ConsentView>()->Accept();
    // On accept the held events go out inside the call and in the order they happened.
    EXPECT_EQ(events(), (std::vector<std::string>{"GameLaunched", "Session:0:Started=0"}));
    // Accepting does not yet write the sink file, so a frame is run before it is read.
    frames(1);
    EXPECT_NE(delivered().find("GameLaunched"), std::string::npos);
}

TEST_F(Consent, AcceptedLaterInTheSettingsSendsTheEventsFromThenOnOnly) {
    PlayerSettings::setConsentMode(PlayerSettings::ConsentMode::Ask);
    boot();
    world->notifyFocus(true);
    // Throws away the launch and session events that were waiting, which is why the sink must not
    // hold GameLaunched at the end.
    find<Views::ConsentView>()->Decline();
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    controller()->BeginGame();  // level 0, not sent
    frames(2);
    controller()->WinLevel_Cmd();
    controller()->NextLevel(false);
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    EXPECT_TRUE(records("analytics").empty());
    // Changed between two levels, so level 0 falls wholly before the consent and level 1 wholly
    // after it.
    settings()->SetConsent(true);
    controller()->BeginGame();
    frames(2);
    controller()->WinLevel_Cmd();
    frames(1);
    std::vector<std::string> names = events();
    for (auto& e : names) e = e.substr(0, e.find('='));
    EXPECT_EQ(names, (std::vector<std::string>{"Start Level 1", "Levels:1:Started", "Complete Level 1",
                                               "Levels:1:Completed"}));
    EXPECT_EQ(delivered().find("GameLaunched"), std::string::npos);
    askForRewarded();
    const auto requests = adRequests();
    ASSERT_FALSE(requests.empty());
    // Only the latest request is looked at, as it was made after the change of mind.
    EXPECT_EQ(requests.back().find("nonPersonalised"), std::string::npos) << requests.back();
}

TEST_F(Consent, TheCommandLineTakesOnlyTheThreeModes) {
    for (const char* good : {"ask", "granted", "denied"}) {
        app::RunOptions o;
        std::string error;
        EXPECT_TRUE(app::parseRunOptions({"--consent", good}, o, error)) << good;
        EXPECT_EQ(o.consent, good);
    }
    // The first list has a value that is no mode, the second lacks the value. Both must be refused
    // with a message for the user.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--consent", "yes"}, {"--consent"}}) {
        app::RunOptions o;
        std::string error;
        EXPECT_FALSE(app::parseRunOptions(bad, o, error));
        EXPECT_FALSE(error.empty());
    }
}

} // namespace
