// The start menu, its press area and shop button, and the coin counter, on the boot scene
// with real pointer input through the UI module.
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "screens/CoinCounterView.h"
#include "screens/StartView.h"
#include "screens_fixture.h"

namespace {

using Models::GameState;

struct StartScreens : screenstest::BootFixture {
    std::vector<GameState> states;
    void SetUp() override {
        BootFixture::SetUp();
        toStartMenu();
        model()->StateChangedEvent.add(this, {}, [this] { states.push_back(model()->State); });
    }
    void TearDown() override {
        model()->StateChangedEvent.remove(this, {});
        BootFixture::TearDown();
    }
    std::string coins() const { return screen<CoinCounterView>()->Text->getText(); }
};

TEST_F(StartScreens, ShopButtonOnlyAfterTheFirstLevel) {
    auto& shop = screen<Views::StartView>()->ShopButton->object();
    EXPECT_FALSE(shop.activeInTree());  // Level 0
    model()->Level = 1;
    model()->StartMenu();
    EXPECT_TRUE(shop.activeInTree());
    model()->Level = 0;
    model()->StartMenu();
    EXPECT_FALSE(shop.activeInTree());
}

TEST_F(StartScreens, APressOnTheShopButtonGoesToTheButtonNotToTheStartArea) {
    model()->Level = 1;
    model()->StartMenu();
    states.clear();
    auto& shop = screen<Views::StartView>()->ShopButton->object();
    tap(centreOf(shop));
    EXPECT_EQ(states, (std::vector<GameState>{GameState::Shop}));

    controller()->StartMenu();
    states.clear();
    tap({540, 960});  // the middle of the screen: the start area
    EXPECT_EQ(states, (std::vector<GameState>{GameState::Game}));
}

TEST_F(StartScreens, TheStartAreaIgnoresPressesWhileHidden) {
    tap({540, 960});
    ASSERT_EQ(states, (std::vector<GameState>{GameState::Game}));
    states.clear();
    tap({540, 960});  // the start menu is hidden now: nothing there starts the run again
    tap({100, 300});
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(model()->State, GameState::Game);
}

TEST_F(StartScreens, CoinCounterShowsMoneyAndLevelMoneyInKilo) {
    struct Case {
        int money, levelMoney;
        const char* text;
    };
    controller()->BeginGame();
    for (Case c : std::vector<Case>{{12345, 0, "12K"}, {12000, 345, "12K"}, {9999, 0, "9,999"}, {0, 0, "0"},
                                    {2147483647, 1, "-2,147,483,648"}}) {
        model()->Money = c.money;
        model()->SetLevelMoney(c.levelMoney);
        EXPECT_EQ(coins(), c.text) << c.money << " + " << c.levelMoney;
    }
}

TEST_F(StartScreens, CoinCounterFollowsMoneyWhileHiddenAndOnEveryShow) {
    auto* counter = screen<CoinCounterView>();
    EXPECT_FALSE(counter->IsVisible());
    model()->AddMoney(40000);
    EXPECT_EQ(coins(), "40K");  // rewritten while hidden
    model()->Money = 55000;     // changed without an event: the next show catches up
    controller()->Shop();       // a state change only, no money event
    EXPECT_TRUE(counter->IsVisible());
    EXPECT_EQ(coins(), "55K");
    controller()->StartMenu();
    controller()->BeginGame();
    model()->AddLevelMoney(1000);
    EXPECT_EQ(coins(), "56K");
}

} // namespace
