// The result screens in process, with coins in the level: the multiplier's payment, the
// unlock path from the victory screen to the claimed item, and one advertisement paying once.
#include "platform/adnet/ad_network.h"
#include "screens/UnlockView.h"
#include "screens/VictoryView.h"
#include "screens_fixture.h"
#include "shop/ShopController.h"

namespace {

using Models::GameState;
using Views::GameEnd::UnlockView;
using Views::GameEnd::VictoryView;

// Each test starts at the start menu with the advertisement network joined to the world, and
// `states` collects the model's state at every change event. A test that wants only what follows a
// win gets it through winWithCoins(), which empties the list at its end.
struct ResultFlow : screenstest::BootFixture {
    std::vector<GameState> states;
    void SetUp() override {
        BootFixture::SetUp();
        // The network is one shared instance, so a rewarded mode set by one test would carry into
        // the next. It is reset here and again in TearDown().
        engine::AdNetwork::shared().reset();
        toStartMenu();
        world->addSystem(&engine::AdNetwork::shared());
        model()->StateChangedEvent.add(this, {}, [this] { states.push_back(model()->State); });
    }
    void TearDown() override {
        // The shared network leaves the world before the base fixture tears down. The check covers
        // a set-up that stopped before there was a world.
        if (world) world->removeSystem(&engine::AdNetwork::shared());
        engine::AdNetwork::shared().reset();
        BootFixture::TearDown();
    }
    Controllers::ShopController* shop() const { return world->findFirst<Controllers::ShopController>(); }
    // Plays a whole run up to the victory screen. The list is cleared last, which drops the states
    // of the run and the win, so states.front() is the first state reached from the victory
    // screen.
    void winWithCoins(int coins) {
        controller()->BeginGame();
        model()->AddLevelMoney(coins);
        controller()->FinishLevel(true, 1);
        states.clear();
    }
};

TEST_F(ResultFlow, AWatchedMultiplierPaysLevelMoneyTimesWinMulAndSkipsTheInterstitial) {
    // Interstitials must be switched on, or their absence at the end of the test would prove
    // nothing about the watched video.
    controller()->Globals()->InterstitialEnabled = true;
    int before = model()->Money;
    winWithCoins(500);
    auto* victory = screen<VictoryView>();
    ASSERT_TRUE(victory->IsVisible());
    EXPECT_EQ(victory->LevelMoneyText->getText(), "500");
    // The win itself already pays the 500 coins. The video therefore adds only 1000 more to reach
    // the 1500 expected below.
    EXPECT_EQ(model()->Money, before + 500);
    ASSERT_TRUE(engine::AdNetwork::shared().setRewardedMode("grant-close"));
    victory->onBtnExtraMul_Clicked();
    victory->onBtnExtraMul_Clicked();  // a second press while the video plays
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    EXPECT_EQ(model()->Money, before + 500 * 3);  // paid once, though the network reported twice
    EXPECT_EQ(model()->Level, 1);
    EXPECT_EQ(states.front(), GameState::Loading);  // straight on: no interstitial was asked for
    // At least one "ad" record must exist, otherwise the loop below would pass without having
    // looked at anything.
    EXPECT_TRUE(records("ad").size() >= 1);
    for (auto& a : records("ad")) EXPECT_EQ(a.find("interstitial-request"), std::string::npos) << a;
}

TEST_F(ResultFlow, ARefusedRequestLeavesNothingBehindAndTheNextPressWorks) {
    int before = model()->Money;
    winWithCoins(200);
    auto* victory = screen<VictoryView>();
    auto* rewarded = controller()->Rewarded.get();
    // The baseline is taken before the first press. The count must return to it after the refused
    // request and again after the paid one, since a handler left subscribed could answer the next
    // video as well.
    size_t listeners = rewarded->RewardedShownEvent.count();
    ASSERT_TRUE(engine::AdNetwork::shared().setRewardedMode("none"));
    victory->onBtnExtraMul_Clicked();
    frames(30);
    EXPECT_EQ(rewarded->RewardedShownEvent.count(), listeners);
    EXPECT_TRUE(victory->IsVisible());
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(model()->Money, before + 200);

    ASSERT_TRUE(engine::AdNetwork::shared().setRewardedMode("grant-close"));
    victory->onBtnExtraMul_Clicked();
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    // 200 coins came with the win and 400 with the video, so 600 also shows that the refused press
    // added nothing.
    EXPECT_EQ(model()->Money, before + 600);
    EXPECT_EQ(rewarded->RewardedShownEvent.count(), listeners);
}

TEST_F(ResultFlow, ACompletedItemLeadsToTheUnlockScreenAndTheClaimSelectsIt) {
    Models::ItemModel* item = shop()->GetCurrentUnlockableItem();
    ASSERT_NE(item, nullptr);
    // 90 + 30 would make 120, but the progress stops at 100, which is what completes the item.
    item->UnlockProgress = 90;
    item->UnlockAmount = 30;
    winWithCoins(100);
    auto* victory = screen<VictoryView>();
    EXPECT_EQ(victory->UnlockText->getText(), "90%");
    // The model is complete at once while the text still reads 90%, because the screen only
    // catches up through its tween.
    EXPECT_EQ(item->UnlockProgress, 100);
    EXPECT_TRUE(victory->UnlockFx->ownActive());  // at once, not after the tween
    // Frames run at 60 per second, so 60 of them cover the delay and the next 70 cover the run
    // with 10 to spare.
    frames(60);                                      // the 1 s delay
    frames(70);                                      // the 1 s run
    EXPECT_EQ(victory->UnlockText->getText(), "100%");
    EXPECT_FLOAT_EQ(victory->UnlockImage->fillAmount, 1.0f);

    victory->onBtnNext_Clicked();
    EXPECT_EQ(model()->State, GameState::ItemUnlocked);
    auto* unlock = screen<UnlockView>();
    ASSERT_TRUE(unlock->IsVisible());
    EXPECT_EQ(unlock->Current(), item);
    EXPECT_TRUE(item->UnlockSuggested);
    EXPECT_EQ(unlock->UnlockImage->sprite.get(), item->UnlockFull.get());

    ASSERT_TRUE(engine::AdNetwork::shared().setRewardedMode("grant-close"));
    unlock->onClaim_Clicked();
    // The loop steps at most 10 frames and stops on Loading. The flag holds the reading of the
    // last frame stepped, and stays false if the state was already Loading.
    bool selectedBeforeLoad = false;
    for (int i = 0; i < 10 && model()->State != GameState::Loading; ++i) {
        frames(1);
        selectedBeforeLoad = shop()->Model->GetSelectedItem(item->Type) == item;
    }
    EXPECT_EQ(model()->State, GameState::Loading);
    EXPECT_TRUE(item->IsPurchased);
    EXPECT_TRUE(selectedBeforeLoad || shop()->Model->GetSelectedItem(item->Type) == item);
    EXPECT_EQ(shop()->Model->GetSelectedItem(item->Type), item);
}

TEST_F(ResultFlow, AnUnlockNotWatchedStaysUnlockedAndIsNotOfferedAgain) {
    Models::ItemModel* item = shop()->GetCurrentUnlockableItem();
    item->UnlockProgress = 100;
    controller()->BeginGame();
    controller()->FinishLevel(true, 1);
    // Opens the unlock screen directly instead of through the victory screen's next button, with
    // the item completed by hand above.
    controller()->ItemUnlocked();
    auto* unlock = screen<UnlockView>();
    ASSERT_EQ(unlock->Current(), item);
    ASSERT_TRUE(engine::AdNetwork::shared().setRewardedMode("close"));
    unlock->onClaim_Clicked();
    // Closing the video without a reward still leads on to the start menu; only the purchase is
    // withheld.
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    EXPECT_TRUE(item->IsUnlocked());
    EXPECT_TRUE(item->UnlockSuggested);
    EXPECT_FALSE(item->IsPurchased);
    // UnlockSuggested is set by now, so the item is no longer put forward although it is unlocked
    // and not purchased.
    EXPECT_NE(shop()->GetLastUnlockedItemToShow(), item);
}

} // namespace
