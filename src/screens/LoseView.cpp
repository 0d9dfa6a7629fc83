/*
 * Offers a way on from a failed level and passes the choice to the game controller. The revive
 * button starts a rewarded request through the shared helpers, and the controller is called only
 * when the outcome event comes back; the other two buttons restart directly. The flag
 * waitingForAd_ links request and outcome, and the helpers set and clear it by reference.
 */
#include "screens/LoseView.h"

#include "flow/ZorazCore.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "screens/RewardedRequest.h"

namespace Views::GameEnd {

using Models::GameState;

void LoseView::onStart() {
    rewarded.reset(world().findFirst<Kernel::Advertising::Rewarded>());
    zorazRewarded.reset(world().findFirst<Kernel::Advertising::ZorazRewarded>());
    if (GameModel) {
        following_.add(GameModel->StateChangedEvent, this, &LoseView::GameModelStateChangedEvent);
    }
}

void LoseView::onDestroy() {
    following_.clear();
    // The outcome handler is added to the event directly, not through following_, so clearing that
    // does not remove it. A request may still be open when the screen is destroyed.
    if (rewarded) rewarded->RewardedShownEvent.remove(this, &LoseView::InstanceOnRewardedShownEvent);
}

void LoseView::GameModelStateChangedEvent() { showWhen(currentState() == GameState::LevelFailed); }

void LoseView::OnShow() {
    if (LevelText && GameModel) LevelText->setText("LEVEL " + GameModel->DisplayLevel());
}

void LoseView::onRevive_Clicked() {
    ZorazCore::Vibrate(HapticTypes::Success);
    detail::requestRewarded(this, waitingForAd_, rewarded.get(), zorazRewarded.get(),
                            &LoseView::InstanceOnRewardedShownEvent, "Revive");
}

void LoseView::InstanceOnRewardedShownEvent(bool shown) {
    // Of two reports for one advertisement, the first clears the waiting flag and passes; a
    // further one would stop here, so one request revives at most once.
    if (!detail::takeRewardedOutcome(this, waitingForAd_, rewarded.get(), &LoseView::InstanceOnRewardedShownEvent))
        return;
    // An outcome of false still ends the request, so the player stays on this screen and can press
    // revive again.
    if (shown && GameController) GameController->Revive();
}

void LoseView::onBtnRestart_Clicked() {
    ZorazCore::Vibrate(HapticTypes::Success);
    // The pause panel passes false here to restart without an interstitial; this screen passes
    // true.
    if (GameController) GameController->RestartLevel(true);
    else engine::Log::error("LoseView: there is no game controller to restart the level");
}

// Turning down the revive is the same as a restart, haptic feedback included.
void LoseView::onBtnNo_Clicked() { onBtnRestart_Clicked(); }

void LoseView::reflect(engine::TypeBuilder<LoseView>& t) {
    t.fullName("Views.GameEnd.LoseView");
    t.base<Kernel::ZorazView>();
    t.field("LevelText", &LoseView::LevelText);
    t.method("GameModelStateChangedEvent", &LoseView::GameModelStateChangedEvent);
    t.method("onRevive_Clicked", &LoseView::onRevive_Clicked);
    t.method("InstanceOnRewardedShownEvent", &LoseView::InstanceOnRewardedShownEvent);
    t.method("onBtnRestart_Clicked", &LoseView::onBtnRestart_Clicked);
    t.method("onBtnNo_Clicked", &LoseView::onBtnNo_Clicked);
}

} // namespace Views::GameEnd
