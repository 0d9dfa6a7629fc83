// The publisher provider over the simulated network, and the development provider it replaces
// in debug builds.
#include <gtest/gtest.h>

#include <vector>

#include "ads/AdProviderBase.h"
#include "ads/PeltoProvider.h"
#include "platform/adnet/ad_network.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

using namespace Kernel::Advertising;

namespace {

// Each test gets its own world, but the network is one shared object. The handlers attached in
// make() record the outcomes in rewarded and interstitials, which the tests then compare.
struct ProviderTest : ::testing::Test {
    engine::World world;
    engine::AdNetwork& net = engine::AdNetwork::shared();
    std::vector<bool> rewarded;
    int interstitials = 0;

    void SetUp() override {
        engine::Log::setConsoleEnabled(false);
        engine::Log::resetCounts();
        // Reset here and again in TearDown, since state left in the shared network would carry
        // over into the next test.
        net.reset();
        // As a system of the world the network advances with world.step, so delayed outcomes
        // arrive only while frames() runs.
        world.addSystem(&net);
    }
    void TearDown() override {
        net.reset();
        engine::Log::setConsoleEnabled(true);
    }
    template <typename P>
    P& make() {
        auto& p = world.createObject("provider").addComponent<P>();
        // Attached before the test calls Init or shows an ad, so an outcome reported inside the
        // request is recorded too.
        p.RewardedVideoAdShownEvent.add(this, engine::HandlerKey::of(1), [this](bool s) { rewarded.push_back(s); });
        p.InterstitialAdShownEvent.add(this, engine::HandlerKey::of(2), [this] { ++interstitials; });
        return p;
    }
    // Steps of 1/60 s: 4 frames are about 0.07 s, 60 frames one second.
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(1.0f / 60.0f);
    }
};

// One provider goes through all modes in turn, so rewarded is cleared before each case. The
// vectors are compared whole, which checks the order and number of events as well as their values.
TEST_F(ProviderTest, RewardedOutcomesFollowTheNetworksOrder) {
    struct Case {
        const char* mode;
        std::vector<bool> events;
    } cases[] = {
        {"grant-close", {true, false}},  // watched, then closed: the facade hears both
        {"close", {false}},              // skipped
        {"grant", {true}},
    };
    auto& p = make<PeltoProvider>();
    p.Init();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        rewarded.clear();
        ASSERT_TRUE(net.setRewardedMode(c.mode));
        ASSERT_TRUE(p.IsRewardedAvailable());
        p.ShowRewarded();
        EXPECT_TRUE(rewarded.empty()) << "the outcome comes on a later frame";
        frames(4);
        EXPECT_EQ(rewarded, c.events);
    }
}

TEST_F(ProviderTest, AnInterstitialIsReportedOnceWhenItCloses) {
    auto& p = make<PeltoProvider>();
    p.Init();
    p.Init();  // a second Init must not double the outcomes
    ASSERT_TRUE(p.IsInterstitialAvailable());
    p.ShowInterstitial();
    EXPECT_EQ(interstitials, 0);
    frames(5);
    EXPECT_EQ(interstitials, 1);
    EXPECT_TRUE(rewarded.empty());
}

// The modes change after Init and the answers must follow at once, so the provider may not keep an
// earlier answer.
TEST_F(ProviderTest, AvailabilityIsTheNetworksAnswer) {
    auto& p = make<PeltoProvider>();
    p.Init();
    net.setRewardedMode("none");
    net.setInterstitialMode("none");
    EXPECT_FALSE(p.IsRewardedAvailable());
    EXPECT_FALSE(p.IsInterstitialAvailable());
    net.setRewardedMode("grant");
    net.setInterstitialMode("show");
    EXPECT_TRUE(p.IsRewardedAvailable());
    EXPECT_TRUE(p.IsInterstitialAvailable());
}

// Init is what connects the provider to the network's notifications. An ad shown before it still
// runs, but its outcome is not reported.
TEST_F(ProviderTest, WithoutInitNoNotificationReachesTheProvider) {
    auto& p = make<PeltoProvider>();
    p.ShowRewarded();
    p.ShowInterstitial();  // refused: the rewarded video is on screen
    frames(5);
    EXPECT_TRUE(rewarded.empty());
    EXPECT_EQ(interstitials, 0);
}

TEST_F(ProviderTest, ADestroyedProviderIsSkippedByTheNetwork) {
    engine::AdNetworkSettings s;
    // Half a second is about 30 frames, so the 60 stepped below go well past the moment the
    // outcome is due.
    s.rewardedSeconds = 0.5;  // the outcome comes after the destroy has run
    net.configure(s);
    auto& p = make<PeltoProvider>();
    p.Init();
    p.ShowRewarded();
    world.destroy(p.object());
    frames(60);
    EXPECT_TRUE(rewarded.empty());
    // The count was zeroed in SetUp, so an error logged while the outcome is delivered would show
    // here.
    EXPECT_EQ(engine::Log::errorCount(), 0);
}

// The development provider answers inside the request.
TEST_F(ProviderTest, TheBaseProviderGrantsAndReportsAtOnce) {
    auto& p = make<AdProviderBase>();
    p.Init();
    p.ShowRewarded();
    // No frame is stepped in this test, so an outcome that came later would fail it.
    EXPECT_EQ(rewarded, std::vector<bool>{true});
    p.ShowInterstitial();
    EXPECT_EQ(interstitials, 1);
}

// Overrides only the availability answers, so the show methods under test are the inherited ones.
class EmptyProvider : public AdProviderBase {
public:
    bool IsRewardedAvailable() override { return false; }
    bool IsInterstitialAvailable() override { return false; }
};

TEST_F(ProviderTest, TheBaseProviderReportsNothingWhenItsSubclassHasNoAd) {
    auto& p = make<EmptyProvider>();
    p.ShowRewarded();
    p.ShowInterstitial();
    // Without an ad not even a false may be reported, unlike a skipped video, which reports one.
    EXPECT_TRUE(rewarded.empty());
    EXPECT_EQ(interstitials, 0);
}

} // namespace
