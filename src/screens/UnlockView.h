#pragma once
// Offers the shop item that a win has just unlocked, once: watching a rewarded advertisement
// claims it (owned and selected); declining goes on and leaves it unlocked but not owned.
#include "ads/Rewarded.h"
#include "ads/ZorazRewarded.h"
#include "platform/core/subscriptions.h"
#include "platform/ui/Image.h"
#include "screens/ZorazView.h"
#include "shop/ShopController.h"

namespace Views::GameEnd {

class UnlockView : public Kernel::ZorazView {
    ENGINE_REFLECT(UnlockView)
public:
    engine::Ref<Controllers::ShopController> ShopController;
    engine::Ref<engine::Image> UnlockImage;

    void onStart() override;
    void onDestroy() override;
    void GameModelStateChangedEvent();
    void onClaim_Clicked();
    void InstanceOnRewardedShownEvent(bool shown);
    void onBtnNo_Clicked();

    Models::ItemModel* Current() const { return current; }

protected:
    void OnShow() override;

private:
    void nextLevel(bool showInterstitial);
    Models::ItemModel* current = nullptr;
    engine::Ref<Kernel::Advertising::Rewarded> rewarded;
    engine::Ref<Kernel::Advertising::ZorazRewarded> zorazRewarded;
    bool waitingForAd_ = false;
    engine::Subscriptions following_;  // the model's events this screen follows
};

} // namespace Views::GameEnd
