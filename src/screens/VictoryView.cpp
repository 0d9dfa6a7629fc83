/*
 * Presents a won level: the money earned, the progress towards the next shop item and the ways to
 * go on. OnShow also advances that progress, so it does more than draw, and it leaves in
 * itemUnlocked whether this win completed the item. Next and No go on directly, while the
 * multiplier button first requests a rewarded advertisement and continues in
 * InstanceOnRewardedShownEvent. All of them end in leave, which reads itemUnlocked to choose
 * between the unlock screen and the next level.
 */
#include "screens/VictoryView.h"

#include <cmath>
#include <string>

#include "flow/ZorazCore.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/RectLayout.h"
#include "screens/RewardedRequest.h"
#include "util/IntEx.h"

namespace Views::GameEnd {

using Models::GameState;

void VictoryView::onStart() {
    // Replaces whatever was set for the field in scene data with the first controller found in the
    // world.
    ShopController.reset(world().findFirst<Controllers::ShopController>());
    gameController.reset(world().findFirst<Controllers::GameController>());
    rewarded.reset(world().findFirst<Kernel::Advertising::Rewarded>());
    zorazRewarded.reset(world().findFirst<Kernel::Advertising::ZorazRewarded>());
    if (GameModel) {
        following_.add(GameModel->StateChangedEvent, this, &VictoryView::GameModelStateChangedEvent);
    }
}

void VictoryView::onDestroy() {
    following_.clear();
    // Covers a screen destroyed while it still waits for an advertisement.
    if (rewarded) rewarded->RewardedShownEvent.remove(this, &VictoryView::InstanceOnRewardedShownEvent);
}

void VictoryView::GameModelStateChangedEvent() { showWhen(currentState() == GameState::LevelCompleted); }

namespace {
std::string percent(long long p) { return std::to_string(p) + "%"; }
} // namespace

void VictoryView::OnShow() {
    // Cleared before the early returns below, or a win without a model or an item would keep the
    // last win's answer and leave would open the unlock screen again.
    itemUnlocked = false;
    if (UnlockFx) UnlockFx->setActive(false);
    if (!GameModel) return;
    if (LevelText) LevelText->setText("LEVEL " + GameModel->DisplayLevel());
    // Without Globals the button reads GET X3.
    int winMul = Globals ? Globals->WinMul : 3;
    if (MulText) MulText->setText("GET X" + std::to_string(winMul));
    if (LevelMoneyText)
        LevelMoneyText->setText(std::to_string(Utils::IntEx::MulWrapping(GameModel->LevelMoney, GameModel->LevelMul)));

    // Fetched once, before the progress is raised, and kept for the rest of the method, so the old
    // value, the new value and the unlock check all concern the same item.
    Models::ItemModel* item = ShopController ? ShopController->GetCurrentUnlockableItem() : nullptr;
    if (UnlockContainer) UnlockContainer->setActive(item != nullptr);
    if (!item) return;

    if (UnlockImage) UnlockImage->setSprite(item->UnlockFull.get(), item->UnlockFull.path);
    if (EmptyImage) EmptyImage->setSprite(item->UnlockEmpty.get(), item->UnlockEmpty.path);
    // Progress is held in percent and the fill as a fraction: 40 becomes 0.4. This draws the value
    // from before the win, which is where the animation starts.
    if (UnlockImage) UnlockImage->setFillAmount(static_cast<float>(item->UnlockProgress) * 0.01f);
    if (UnlockText) UnlockText->setText(percent(item->UnlockProgress));

    // Has to stand between drawing the old progress and reading the target. Going from 40 to 60,
    // the bar starts at 0.4 and runs to 0.6; called earlier, it would start at its end. Every show
    // that gets this far raises the progress once.
    ShopController->IncreaseUnlockProgress();

    const float target = static_cast<float>(item->UnlockProgress) * 0.01f;
    if (UnlockImage && !engine::Tweens::of(world())) {
        // A world without the tween module (tools, bare test worlds) shows the end at once.
        UnlockImage->setFillAmount(target);
        if (UnlockText) UnlockText->setText(percent(item->UnlockProgress));
    } else if (UnlockImage) {
        // The tween outlives this method, so the callback holds its own references and tests them
        // at each step instead of reaching through the view.
        engine::Ref<engine::Image> image = UnlockImage;
        engine::Ref<engine::Label> text = UnlockText;
        engine::Tweens::value(*this, UnlockImage->fillAmount, target, 1.0f,
                              [image, text](float v) {
                                  if (engine::Image* i = image.get()) i->setFillAmount(v);
                                  if (engine::Label* l = text.get())
                                      l->setText(percent(static_cast<long long>(std::ceil(v * 100.0f))));
                              })
            .setDelay(1.0f);
    }
    // Read after the increase, so the effect appears on the very win that completes the item.
    if (UnlockFx) UnlockFx->setActive(item->IsUnlocked());
    if (item->IsUnlocked()) {
        if (UnlockContainer && engine::Tweens::of(world())) {
            // The shake waits 1.7 against the fill's 1.0, so the bar is already moving when the
            // container starts to shake.
            if (auto* rect = UnlockContainer->getComponent<engine::RectLayout>())
                engine::Tweens::shakeScale(rect->transform(), 0.5f, engine::Vec3(0.85f), 8, 90, true).setDelay(1.7f);
        }
        // Set outside the tween check: the way to the unlock screen must not depend on whether the
        // animation can run.
        itemUnlocked = true;
    }
}

// An unlocked item takes precedence and showInterstitial is then dropped, as the unlock screen
// makes that choice itself when it calls NextLevel.
void VictoryView::leave(bool showInterstitial) {
    if (!gameController) {
        engine::Log::error("VictoryView: there is no game controller to move on with");
        return;
    }
    if (itemUnlocked) gameController->ItemUnlocked();
    else gameController->NextLevel(showInterstitial);
}

void VictoryView::onBtnNext_Clicked() {
    ZorazCore::Click(true, HapticTypes::Success);
    leave(true);
}

void VictoryView::onBtnNo_Clicked() { onBtnNext_Clicked(); }

void VictoryView::onBtnExtraMul_Clicked() {
    // Only the request is made here; the screen stays until the outcome arrives.
    ZorazCore::Click(true, HapticTypes::Success);
    detail::requestRewarded(this, waitingForAd_, rewarded.get(), zorazRewarded.get(),
                            &VictoryView::InstanceOnRewardedShownEvent, "ExtraCoins");
}

void VictoryView::InstanceOnRewardedShownEvent(bool shown) {
    if (!detail::takeRewardedOutcome(this, waitingForAd_, rewarded.get(), &VictoryView::InstanceOnRewardedShownEvent))
        return;
    // The reward comes before leave, which moves the game on from the level it belongs to. If the
    // advertisement was not shown, the player goes on without the reward.
    if (shown && gameController) gameController->EndLevelReward();
    leave(false);
}

void VictoryView::reflect(engine::TypeBuilder<VictoryView>& t) {
    t.fullName("Views.GameEnd.VictoryView");
    t.base<Kernel::ZorazView>();
    t.field("ShopController", &VictoryView::ShopController);
    t.field("Globals", &VictoryView::Globals);
    t.field("LevelText", &VictoryView::LevelText);
    t.field("MulText", &VictoryView::MulText);
    t.field("LevelMoneyText", &VictoryView::LevelMoneyText);
    t.field("UnlockContainer", &VictoryView::UnlockContainer);
    t.field("UnlockFx", &VictoryView::UnlockFx);
    t.field("UnlockText", &VictoryView::UnlockText);
    t.field("EmptyImage", &VictoryView::EmptyImage);
    t.field("UnlockImage", &VictoryView::UnlockImage);
    t.property("itemUnlocked", &VictoryView::ItemUnlockedByThisWin);
    t.method("GameModelStateChangedEvent", &VictoryView::GameModelStateChangedEvent);
    t.method("onBtnExtraMul_Clicked", &VictoryView::onBtnExtraMul_Clicked);
    t.method("InstanceOnRewardedShownEvent", &VictoryView::InstanceOnRewardedShownEvent);
    t.method("onBtnNext_Clicked", &VictoryView::onBtnNext_Clicked);
    t.method("onBtnNo_Clicked", &VictoryView::onBtnNo_Clicked);
}

} // namespace Views::GameEnd
