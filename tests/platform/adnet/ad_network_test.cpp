// The simulated mediation network: fill, outcome order, later-frame delivery, load delay,
// the windowed countdown and close button, and its trace records.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/adnet/ad_network.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/json/json.h"

using namespace engine;

namespace {

// Steps a World that holds the AdNetwork as a system and compares what its events deliver. The
// three handlers subscribed in SetUp append to got, so one comparison checks outcome, order and
// frame together. A request only starts an ad; its outcomes come from later world steps, so tests
// call frames() before they read got. Trace lines captured in memory give a second view, which
// adRecords() turns back into JSON.
struct AdNetworkTest : ::testing::Test {
    World world;
    AdNetwork net;
    std::vector<std::string> got;  // outcomes as "frame:what"

    void SetUp() override {
        Log::setConsoleEnabled(false);
        Log::resetCounts();
        world.addSystem(&net);
        net.rewardGranted.add(this, HandlerKey::of(1), [this](const AdReward&) { note("granted"); });
        net.rewardedClosed.add(this, HandlerKey::of(2), [this](const std::string& id) {
            EXPECT_FALSE(id.empty());
            note("closed");
        });
        net.interstitialClosed.add(this, HandlerKey::of(3), [this] { note("interstitial-closed"); });
        // Capture is static state shared by the tests, so earlier lines are dropped before
        // recording starts.
        Trace::clearCaptured();
        Trace::captureInMemory(true);
    }
    void TearDown() override {
        Trace::captureInMemory(false);
        Trace::clearCaptured();
        Log::setConsoleEnabled(true);
    }
    void note(const char* what) { got.push_back(std::to_string(world.time().frameCount) + ":" + what); }
    // At the default step 60 frames make one second, which the countdown tests rely on.
    void frames(int n, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < n; ++i) world.step(dt);
    }
    // Keeps only lines that parse and whose "ev" is "ad", so records from other parts of the
    // engine cannot shift the indices the tests use.
    std::vector<nlohmann::json> adRecords() const {
        std::vector<nlohmann::json> out;
        for (auto& line : Trace::captured()) {
            auto r = parseJson(line);
            if (r.ok && r.value["ev"] == "ad") out.push_back(r.value);
        }
        return out;
    }
};

// Asks for a rewarded video from inside a frame, the way a screen's handler does.
class Asker : public Component {
public:
    // Must be set before the first step, because onUpdate uses it unchecked.
    AdNetwork* net = nullptr;
    // Limits the component to one request, however many frames follow.
    bool asked = false;
    void onUpdate() override {
        if (!asked) net->playRewarded();
        asked = true;
    }
};

struct RewardedCase {
    const char* mode;
    std::vector<std::string> outcomes;  // frame numbers relative to the request frame 0
    bool readyAfter;
};

TEST_F(AdNetworkTest, RewardedModesGiveTheirOutcomesOnLaterFrames) {
    const RewardedCase cases[] = {
        {"grant-close", {"1:granted", "2:closed"}, true},
        {"close", {"1:closed"}, true},
        {"grant", {"1:granted"}, true},
    };
    for (const RewardedCase& c : cases) {
        SCOPED_TRACE(c.mode);
        got.clear();
        ASSERT_TRUE(net.setRewardedMode(c.mode));
        frames(1);
        const unsigned long long base = world.time().frameCount;
        ASSERT_TRUE(net.isRewardedReady());
        net.playRewarded("", std::nullopt);
        EXPECT_FALSE(net.isRewardedReady()) << "an ad is on screen";
        EXPECT_TRUE(got.empty()) << "nothing arrives inside the request";
        // The longest case ends after two frames; the extra ones would expose a late or repeated
        // outcome.
        frames(5);
        std::vector<std::string> rel;
        for (auto& g : got) {
            auto colon = g.find(':');
            // Turns absolute frames into distances from the request. In the first case base is 1,
            // so "2:granted" becomes "1:granted" and "3:closed" becomes "2:closed".
            rel.push_back(std::to_string(std::stoull(g.substr(0, colon)) - base) + g.substr(colon));
        }
        EXPECT_EQ(rel, c.outcomes);
        EXPECT_EQ(net.isRewardedReady(), c.readyAfter);
        EXPECT_FALSE(net.display().isShowing);
    }
}

TEST_F(AdNetworkTest, AnOutcomeNeverArrivesInTheFrameOfTheRequest) {
    auto& o = world.createObject("asker");
    auto& asker = o.addComponent<Asker>();
    asker.net = &net;
    frames(1);  // the request is made in frame 1's update; the tween slot of frame 1 follows it
    EXPECT_TRUE(asker.asked);
    EXPECT_TRUE(got.empty());
    frames(2);
    // These are absolute frames: a request in frame 1 is granted in 2 and closed in 3, the same
    // distances as for a request made between steps.
    EXPECT_EQ(got, (std::vector<std::string>{"2:granted", "3:closed"}));
}

TEST_F(AdNetworkTest, WithoutFillNothingIsReadyAndARequestHasNoOutcome) {
    ASSERT_TRUE(net.setRewardedMode("none"));
    ASSERT_TRUE(net.setInterstitialMode("none"));
    EXPECT_FALSE(net.isRewardedReady());
    EXPECT_FALSE(net.isInterstitialReady());
    net.playRewarded();
    net.showInterstitial();
    frames(10);
    EXPECT_TRUE(got.empty());
    // One warning for each refused request.
    EXPECT_EQ(Log::warningCount(), 2);
    auto recs = adRecords();
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0]["op"], "rewarded-request");
    EXPECT_EQ(recs[0]["refused"], true);
    EXPECT_EQ(recs[1]["op"], "interstitial-request");
    EXPECT_EQ(recs[1]["refused"], true);
}

TEST_F(AdNetworkTest, UnknownModesAreRejectedAndChangeNothing) {
    // "show" belongs to interstitials and "grant-close" to rewarded ads, so each is a real mode
    // given to the wrong kind.
    EXPECT_FALSE(net.setRewardedMode("show"));
    EXPECT_FALSE(net.setInterstitialMode("grant-close"));
    EXPECT_FALSE(net.setRewardedMode(""));
    EXPECT_TRUE(net.settings().rewardedFill);
    EXPECT_TRUE(net.settings().interstitialFill);
    EXPECT_EQ(net.settings().rewardedEnding, RewardedEnding::GrantThenClose);
}

TEST_F(AdNetworkTest, TheNextAdIsReadyOnlyAfterTheLoadDelay) {
    AdNetworkSettings s;
    s.loadDelaySeconds = 2.0;
    net.configure(s);
    net.showInterstitial();
    frames(1);
    EXPECT_EQ(got, (std::vector<std::string>{"1:interstitial-closed"}));
    EXPECT_FALSE(net.isInterstitialReady());
    EXPECT_TRUE(net.isRewardedReady()) << "the delay is per kind";
    frames(1, 1.0f / 4.0f);  // 0.25 s
    EXPECT_FALSE(net.isInterstitialReady());
    // Eight more quarters bring the time since the close to 2.25 s, past the 2 s delay with one
    // step to spare.
    for (int i = 0; i < 8; ++i) frames(1, 1.0f / 4.0f);
    EXPECT_TRUE(net.isInterstitialReady());
}

// Both kinds share one display, which the first ad holds until its close in frame 2. The refused
// requests are not queued: four frames bring only the first ad's outcomes.
TEST_F(AdNetworkTest, ASecondRequestWhileShowingIsRefused) {
    net.playRewarded();
    net.showInterstitial();
    net.playRewarded();
    frames(4);
    EXPECT_EQ(got, (std::vector<std::string>{"1:granted", "2:closed"}));
}

TEST_F(AdNetworkTest, InterstitialTraceShowsRequestShownAndClosed) {
    net.setTraceReason("NextLevel");
    net.showInterstitial();
    frames(2);
    auto recs = adRecords();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0]["op"], "interstitial-request");
    EXPECT_EQ(recs[0]["reason"], "NextLevel");
    EXPECT_EQ(recs[1]["op"], "interstitial-shown");
    EXPECT_EQ(recs[2]["op"], "interstitial-closed");
    // The request came before the first step, so the close falls in frame 1.
    EXPECT_EQ(recs[2]["f"], 1);
}

TEST_F(AdNetworkTest, RewardedTraceCarriesReasonAndResults) {
    net.setTraceReason("Revive");
    net.playRewarded();
    frames(3);
    auto recs = adRecords();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0]["op"], "rewarded-request");
    EXPECT_EQ(recs[0]["reason"], "Revive");
    // An accepted request has no such key at all. contains() asks without adding it, as operator[]
    // on a non-const json would.
    EXPECT_FALSE(recs[0].contains("refused"));
    EXPECT_EQ(recs[1]["op"], "rewarded-result");
    EXPECT_EQ(recs[1]["shown"], true);
    EXPECT_EQ(recs[2]["op"], "rewarded-result");
    // One ad writes two results: the grant with shown true, then the close with shown false,
    // although the reward was given.
    EXPECT_EQ(recs[2]["shown"], false);
}

TEST_F(AdNetworkTest, WindowedRewardedSkippedEarlyIsClosedWithoutReward) {
    AdNetworkSettings s;
    s.interactive = true;
    s.rewardedSeconds = 5;
    net.configure(s);
    net.playRewarded();
    frames(60);  // 1 s
    AdDisplay d = net.display();
    EXPECT_TRUE(d.isShowing);
    EXPECT_EQ(d.kind, AdKind::Rewarded);
    // 5 s less 60 steps of 1/60 s leaves 4 s; the tolerance equals three frames.
    EXPECT_NEAR(d.secondsLeft, 4.0, 0.05);
    EXPECT_TRUE(d.canClose);
    net.closePressed();
    frames(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].substr(got[0].find(':')), ":closed");
    // About 6.7 s, longer than the 4 s that were left, so a countdown still running after the
    // close would show up as a late grant.
    frames(400);
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(AdNetworkTest, WindowedRewardedWatchedGrantsAtTheEndAndClosesOnThePress) {
    AdNetworkSettings s;
    s.interactive = true;
    s.rewardedSeconds = 1;
    net.configure(s);
    net.playRewarded();
    // 59 frames are just under the 1 s countdown and the next three pass it, which leaves room for
    // rounding in the summed steps.
    frames(59);
    EXPECT_TRUE(got.empty());
    frames(3);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_NE(got[0].find("granted"), std::string::npos);
    frames(100);
    EXPECT_EQ(got.size(), 1u) << "stays on screen until closed";
    EXPECT_TRUE(net.display().isShowing);
    net.closePressed();
    frames(1);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[1].find("closed"), std::string::npos);
    EXPECT_FALSE(net.display().isShowing);
}

TEST_F(AdNetworkTest, WindowedInterstitialCannotBeClosedDuringItsCountdown) {
    AdNetworkSettings s;
    s.interactive = true;
    s.interstitialSeconds = 1;
    net.configure(s);
    net.showInterstitial();
    frames(30);
    EXPECT_FALSE(net.display().canClose);
    // Pressed at about 0.5 s, while the countdown runs. The press is dropped, not remembered:
    // after 75 frames the countdown is over and still nothing has closed, until a second press.
    net.closePressed();
    frames(5);
    EXPECT_TRUE(got.empty());
    frames(40);
    EXPECT_TRUE(net.display().canClose);
    EXPECT_TRUE(got.empty());
    net.closePressed();
    frames(1);
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(AdNetworkTest, AThrowingHandlerIsLoggedAndTheNetworkGoesOn) {
    // Added beside the fixture's own grant handler, which must still run: the two entries expected
    // in got are its "granted" and the later "closed".
    net.rewardGranted.add(this, HandlerKey::of(9), [](const AdReward&) { throw std::runtime_error("boom"); });
    net.playRewarded();
    frames(3);
    EXPECT_EQ(Log::errorCount(), 1);
    EXPECT_EQ(got.size(), 2u) << "the close still arrives";
    EXPECT_TRUE(net.isRewardedReady());
}

TEST_F(AdNetworkTest, ResetForgetsSettingsPendingAdsAndSubscribers) {
    net.setRewardedMode("none");
    net.showInterstitial();
    net.reset();
    EXPECT_TRUE(net.isRewardedReady());
    EXPECT_FALSE(net.display().isShowing);
    // With the fixture's handlers still subscribed, this ad would note a grant and a close within
    // the three frames.
    net.playRewarded();
    frames(3);
    EXPECT_TRUE(got.empty());
}

} // namespace
