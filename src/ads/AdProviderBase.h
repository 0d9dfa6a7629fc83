#pragma once
// The contract every advertisement provider keeps. Used by itself it is the development
// provider: every rewarded request is granted and every interstitial reported as shown, at
// once, inside the request.
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/reflect/registry.h"

namespace Kernel::Advertising {

class AdProviderBase : public engine::Component {
    ENGINE_REFLECT(AdProviderBase)
public:
    // A rewarded ad ended; true when its reward is to be granted.
    engine::Event<bool> RewardedVideoAdShownEvent;
    // An interstitial ended.
    engine::Event<> InterstitialAdShownEvent;

    virtual void Init() {}
    virtual void HideBanner() {}
    virtual void ShowBanner() {}
    virtual void ShowRewarded();
    virtual void ShowInterstitial();
    virtual bool IsRewardedAvailable() { return true; }
    virtual bool IsInterstitialAvailable() { return true; }
    // Whether the network may choose ads from the player's data (their consent); the
    // development provider shows no real ads and ignores it.
    virtual void SetPersonalised(bool) {}

protected:
    // Subclasses report their network's outcomes through these two.
    virtual void OnRewardedShown(bool shown);
    virtual void OnInterstitialShown();
};

} // namespace Kernel::Advertising
