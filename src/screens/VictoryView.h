#pragma once
// After a won level: the level that comes next, the coins the level paid, the offer to
// multiply them by watching a rewarded advertisement, and the unlock progress of the next shop
// item, animated from the old to the new percentage. A win that completes the item leads to
// the unlock screen instead of the next level.
#include "ads/Rewarded.h"
#include "ads/ZorazRewarded.h"
#include "flow/models/GlobalsModel.h"
#include "platform/core/subscriptions.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "screens/ZorazView.h"
#include "shop/ShopController.h"

namespace Views::GameEnd {

class VictoryView : public Kernel::ZorazView {
    ENGINE_REFLECT(VictoryView)
public:
    engine::Ref<Controllers::ShopController> ShopController;
    engine::AssetRef<Models::GlobalsModel> Globals;
    engine::Ref<engine::Label> LevelText;
    engine::Ref<engine::Label> MulText;
    engine::Ref<engine::Label> LevelMoneyText;
    engine::Ref<engine::SceneObject> UnlockContainer;
    engine::Ref<engine::SceneObject> UnlockFx;
    engine::Ref<engine::Label> UnlockText;
    engine::Ref<engine::Image> EmptyImage;
    engine::Ref<engine::Image> UnlockImage;

    void onStart() override;
    void onDestroy() override;
    void GameModelStateChangedEvent();
    void onBtnExtraMul_Clicked();
    void InstanceOnRewardedShownEvent(bool shown);
    void onBtnNext_Clicked();
    void onBtnNo_Clicked();

    bool ItemUnlockedByThisWin() const { return itemUnlocked; }

protected:
    void OnShow() override;

private:
    void leave(bool showInterstitial);
    bool itemUnlocked = false;
    engine::Ref<Kernel::Advertising::Rewarded> rewarded;
    engine::Ref<Kernel::Advertising::ZorazRewarded> zorazRewarded;
    engine::Ref<Controllers::GameController> gameController;
    bool waitingForAd_ = false;
    engine::Subscriptions following_;  // the model's events this screen follows
};

} // namespace Views::GameEnd
