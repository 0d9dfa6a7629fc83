// The shop controller of the shipped boot scene with the shipped items.
#include "../analytics/game_boot_fixture.h"
#include "flow/GameController.h"
#include "shop/ShopController.h"

namespace {

using Controllers::ShopController;

struct ShopBoot : gametest::GameBoot {
    ShopController* shop() const { return find<ShopController>(); }
};

TEST_F(ShopBoot, TheShippedShopStartsOwningTheDefaultsAndUnlocksInOrderAcrossRuns) {
    boot();
    ASSERT_NE(shop(), nullptr);
    // Both controllers must hold the same GameModel object, not equal copies.
    EXPECT_EQ(shop()->gameModel.get(), find<Controllers::GameController>()->gameModel.get());
    EXPECT_EQ(engine::Log::errorCount(), 0);
    EXPECT_TRUE(shop()->FindItem("Skin_Classic")->IsPurchased);
    EXPECT_TRUE(shop()->FindItem("Ring_Steel")->IsPurchased);
    EXPECT_EQ(shop()->LastUnlockedItemToShowName(), "");
    EXPECT_EQ(shop()->CurrentUnlockableItemName(), "Skin_Mint");
    for (int i = 0; i < 4; ++i) shop()->IncreaseUnlockProgress();  // 4 x 25
    EXPECT_EQ(shop()->LastUnlockedItemToShowName(), "Skin_Mint");
    EXPECT_EQ(shop()->CurrentUnlockableItemName(), "Ring_Copper");
    // The fifth step goes to Ring_Copper, since Skin_Mint stopped being the candidate at 100.
    shop()->IncreaseUnlockProgress();

    // A second boot over the same storage folder stands for a restart, so the values below come
    // from the save files.
    boot();
    EXPECT_TRUE(shop()->FindItem("Skin_Mint")->IsUnlocked());
    EXPECT_EQ(shop()->FindItem("Ring_Copper")->UnlockProgress, 25);
    // Skin_Mint was neither suggested nor purchased before the restart, so it is still on offer.
    EXPECT_EQ(shop()->LastUnlockedItemToShowName(), "Skin_Mint");
}

} // namespace
