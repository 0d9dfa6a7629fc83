#pragma once
// After a failed level: a revive paid for by a rewarded advertisement (the level is skipped)
// or a restart of the same level. Haptic feedback only, no click sound.
#include "ads/Rewarded.h"
#include "ads/ZorazRewarded.h"
#include "platform/core/subscriptions.h"
#include "platform/ui/Label.h"
#include "screens/ZorazView.h"

namespace Views::GameEnd {

class LoseView : public Kernel::ZorazView {
    ENGINE_REFLECT(LoseView)
public:
    engine::Ref<engine::Label> LevelText;

    void onStart() override;
    void onDestroy() override;
    void GameModelStateChangedEvent();
    void onRevive_Clicked();
    void InstanceOnRewardedShownEvent(bool shown);
    void onBtnRestart_Clicked();
    void onBtnNo_Clicked();

protected:
    void OnShow() override;

private:
    engine::Ref<Kernel::Advertising::Rewarded> rewarded;
    engine::Ref<Kernel::Advertising::ZorazRewarded> zorazRewarded;
    bool waitingForAd_ = false;
    engine::Subscriptions following_;  // the model's events this screen follows
};

} // namespace Views::GameEnd
