#pragma once
// What the game flow and the screens call to ask for advertisements: checks availability
// before a rewarded request, remembers why it was asked for, and reports rewarded and
// interstitial activity to analytics.
#include <cstdint>
#include <string>

#include "ads/Rewarded.h"
#include "analytics/Analytics.h"
#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace Models {
class GameModel;
}

namespace Kernel::Advertising {

class ZorazRewarded : public engine::Component {
    ENGINE_REFLECT(ZorazRewarded)
public:
    bool UseWinMultiplier = false;  // the victory screen offers the rewarded multiplier
    bool UseRevive = false;         // the lose screen offers the rewarded revive
    engine::AssetRef<Models::GameModel> gameModel;  // found on creation (the game controller's)
    engine::Ref<Rewarded> rewarded;                 // found on creation
    std::string lastReason;                         // of the last accepted rewarded request
    int32_t lastLevel = 0;
    engine::Ref<Kernel::Analysis::Analytics> analytics;  // found on creation

    void onCreate() override;
    void onDestroy() override;

    // Does nothing at all when no rewarded ad is available. Reasons: "ExtraCoins", "Revive",
    // "Unlock".
    void ShowRewarded(std::string reason);
    // Always reported to analytics; the facade decides whether one is shown.
    void ShowInterstitial();

private:
    void InstanceOnRewardedShownEvent(bool shown);
    int32_t level() const;
    engine::Ref<Rewarded> subscribedTo_;
};

} // namespace Kernel::Advertising
