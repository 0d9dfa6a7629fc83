/*
 * Carries advertisement requests from the game to the Rewarded facade and granted rewards on to
 * analytics. onCreate looks up the three partners in the world, and each may be absent: later
 * calls test for them. ShowRewarded notes the reason and level before it asks, and the facade's
 * event reads those notes back when the outcome arrives. The reward itself is not handed out here.
 */
#include "ads/ZorazRewarded.h"

#include "flow/GameController.h"
#include "flow/models/GameModel.h"
#include "platform/adnet/ad_network.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace Kernel::Advertising {

void ZorazRewarded::onCreate() {
    if (auto* gc = world().findFirst<Controllers::GameController>()) gameModel = gc->gameModel;
    rewarded.reset(world().findFirst<Rewarded>());
    analytics.reset(world().findFirst<Kernel::Analysis::Analytics>());
    if (rewarded) {
        rewarded->RewardedShownEvent.add(this, &ZorazRewarded::InstanceOnRewardedShownEvent);
        subscribedTo_ = rewarded;
    } else {
        engine::Log::error("ZorazRewarded: no Rewarded facade found; no advertisement can be shown");
    }
}

void ZorazRewarded::onDestroy() {
    if (Rewarded* r = subscribedTo_.get()) r->RewardedShownEvent.remove(this, &ZorazRewarded::InstanceOnRewardedShownEvent);
}

// Without a game model, requests and events carry level 0.
int32_t ZorazRewarded::level() const { return gameModel ? gameModel->Level : 0; }

void ZorazRewarded::ShowRewarded(std::string reason) {
    if (!rewarded || !rewarded->IsRewardedAvailable()) return;
    // Both notes must be written before the request, since the outcome may be raised inside it and
    // would otherwise be reported under the previous reason. The level is kept as it was at the
    // request: asked for on level 7 and granted once the model says 8, the event still says 7.
    lastReason = reason;
    lastLevel = level();
    // So the trace says why the ad was asked for.
    engine::AdNetwork::shared().setTraceReason(reason);
    rewarded->ShowRewarded();
    engine::AdNetwork::shared().setTraceReason("");
}

void ZorazRewarded::ShowInterstitial() {
    if (analytics) analytics->InterstitialShowSucceeded(level());
    if (rewarded) rewarded->ShowInterstitial();
}

void ZorazRewarded::InstanceOnRewardedShownEvent(bool shown) {
    // Only a granted reward is reported; an outcome of false leaves no trace in analytics.
    if (shown && analytics) analytics->RewardedTriggered(lastReason, lastLevel);
}

void ZorazRewarded::reflect(engine::TypeBuilder<ZorazRewarded>& t) {
    t.fullName("Kernel.Advertising.ZorazRewarded");
    t.field("UseWinMultiplier", &ZorazRewarded::UseWinMultiplier);
    t.field("UseRevive", &ZorazRewarded::UseRevive);
    t.field("gameModel", &ZorazRewarded::gameModel);
    t.field("rewarded", &ZorazRewarded::rewarded);
    t.field("lastReason", &ZorazRewarded::lastReason);
    t.field("lastLevel", &ZorazRewarded::lastLevel);
    t.field("analytics", &ZorazRewarded::analytics);
    t.method("ShowRewarded", &ZorazRewarded::ShowRewarded);
    t.method("ShowInterstitial", &ZorazRewarded::ShowInterstitial);
}

} // namespace Kernel::Advertising
