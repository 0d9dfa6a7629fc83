#pragma once
// The advertisement facade: picks the provider (the development one when Debug is set),
// relays the provider's outcomes under its own events and keeps interstitials apart by at
// least InterstitialPeriodSec seconds of the local clock, counted from start-up and from each
// interstitial handed to the provider.
//
// Callers subscribe first, then ask: both events may be raised inside the request itself
// (development provider; interstitial refused, which is reported at once so the flow never
// waits for an ad that will not come).
//
// Ads are personalised only while the player's consent is granted (PlayerSettings); until the
// player has answered, and after a decline, the provider is told to ask for non-personalised ads.
#include <cstdint>

#include "ads/AdProviderBase.h"
#include "flow/PlayerSettings.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/reflect/registry.h"

namespace Kernel::Advertising {

class Rewarded : public engine::Component {
    ENGINE_REFLECT(Rewarded)
public:
    // Development switch: must be false in a release build.
    bool Debug = false;
    engine::Event<bool> RewardedShownEvent;
    // Raised once after each interstitial request, whether or not one was shown.
    engine::Event<> InterstitialShownEvent;
    int32_t InterstitialPeriodSec = 45;
    // Earliest local-clock moment (ticks) of the next interstitial; in memory only.
    int64_t nextInterstitialIn = 0;
    engine::Ref<AdProviderBase> Provider;
    engine::Ref<AdProviderBase> DebugProvider;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

    void ShowBanner();
    // Straight to the provider; callers check IsRewardedAvailable() first.
    void ShowRewarded();
    void ShowInterstitial();
    virtual bool IsRewardedAvailable();
    virtual bool IsInterstitialAvailable();

    // Tells the provider the player's current consent.
    void SettingsOnConsentChangedEvent();

private:
    void ProviderOnRewardedVideoAdShownEvent(bool shown);
    void ProviderOnInterstitialAdShownEvent();
    void restartInterval();
    engine::Ref<AdProviderBase> subscribedTo_;
    engine::Ref<Kernel::PlayerSettings> settings_;
};

} // namespace Kernel::Advertising
