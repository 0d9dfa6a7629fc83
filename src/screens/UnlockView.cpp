/*
 * Offers the newly unlocked item while the game is in the ItemUnlocked state and moves on to the
 * next level whatever the answer. OnShow picks the item and keeps it in current; a claim requests
 * a rewarded advertisement, and its outcome comes back through InstanceOnRewardedShownEvent, which
 * buys the item if the advertisement was shown. Declining goes straight to the next level.
 */
#include "screens/UnlockView.h"

#include "flow/ZorazCore.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "screens/RewardedRequest.h"

namespace Views::GameEnd {

using Models::GameState;

void UnlockView::onStart() {
    rewarded.reset(world().findFirst<Kernel::Advertising::Rewarded>());
    zorazRewarded.reset(world().findFirst<Kernel::Advertising::ZorazRewarded>());
    if (GameModel) {
        following_.add(GameModel->StateChangedEvent, this, &UnlockView::GameModelStateChangedEvent);
    }
}

void UnlockView::onDestroy() {
    following_.clear();
    // An advertisement may still be pending when the screen goes, and its outcome must not reach a
    // destroyed view.
    if (rewarded) rewarded->RewardedShownEvent.remove(this, &UnlockView::InstanceOnRewardedShownEvent);
}

void UnlockView::GameModelStateChangedEvent() { showWhen(currentState() == GameState::ItemUnlocked); }

void UnlockView::OnShow() {
    if (!ShopController) {
        engine::Log::error("UnlockView: no ShopController is set; there is nothing to offer");
        // Forgets the item of an earlier show, so a claim cannot buy something that is not on
        // offer now.
        current = nullptr;
        return;
    }
    current = ShopController->GetLastUnlockedItemToShow();
    if (!current) return;  // the picture keeps what it showed last
    // The controller is told as soon as the item is offered, before the player answers, so
    // declining needs no call to it.
    ShopController->SuggestUnlock(current);
    if (UnlockImage) UnlockImage->setSprite(current->UnlockFull.get(), current->UnlockFull.path);
}

void UnlockView::nextLevel(bool showInterstitial) {
    if (GameController) GameController->NextLevel(showInterstitial);
    else engine::Log::error("UnlockView: there is no game controller to move on with");
}

void UnlockView::onClaim_Clicked() {
    ZorazCore::Click(true, HapticTypes::Success);
    detail::requestRewarded(this, waitingForAd_, rewarded.get(), zorazRewarded.get(),
                            &UnlockView::InstanceOnRewardedShownEvent, "Unlock");
}

void UnlockView::InstanceOnRewardedShownEvent(bool shown) {
    // An outcome that the helper does not accept as the answer to this screen's own request ends
    // here, before anything is bought or the level changes.
    if (!detail::takeRewardedOutcome(this, waitingForAd_, rewarded.get(), &UnlockView::InstanceOnRewardedShownEvent))
        return;
    // A failed advertisement or a missing item skips only the purchase; the player still moves on.
    // The false below asks for no interstitial after a rewarded request, while declining passes
    // true.
    if (shown && current && ShopController) ShopController->PurchaseItem(current);
    nextLevel(false);
}

void UnlockView::onBtnNo_Clicked() {
    ZorazCore::Click(true, HapticTypes::Success);
    nextLevel(true);
}

void UnlockView::reflect(engine::TypeBuilder<UnlockView>& t) {
    t.fullName("Views.GameEnd.UnlockView");
    t.base<Kernel::ZorazView>();
    t.field("ShopController", &UnlockView::ShopController);
    t.field("UnlockImage", &UnlockView::UnlockImage);
    t.method("GameModelStateChangedEvent", &UnlockView::GameModelStateChangedEvent);
    t.method("onClaim_Clicked", &UnlockView::onClaim_Clicked);
    t.method("InstanceOnRewardedShownEvent", &UnlockView::InstanceOnRewardedShownEvent);
    t.method("onBtnNo_Clicked", &UnlockView::onBtnNo_Clicked);
}

} // namespace Views::GameEnd
