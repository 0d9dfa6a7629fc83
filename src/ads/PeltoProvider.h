#pragma once
// The production advertisement provider: forwards requests and availability questions to the
// mediation network (platform/adnet) and turns its three notifications into the contract's two
// events. It adds no logic of its own; the facade checks availability before it asks.
#include <string>

#include "ads/AdProviderBase.h"
#include "console/SelectorList.h"
#include "platform/adnet/ad_network.h"

namespace Kernel::Advertising {

class PeltoProvider : public AdProviderBase {
    ENGINE_REFLECT(PeltoProvider)
public:
    // Subscribes to the network's notifications: reward granted, rewarded closed, interstitial
    // closed, in that order. Only the first call subscribes, so outcomes are never doubled.
    void Init() override;
    void ShowRewarded() override;
    void ShowInterstitial() override;
    bool IsRewardedAvailable() override;
    bool IsInterstitialAvailable() override;
    void SetPersonalised(bool on) override;

    // Developer console: whether the network has advertisements to show at all (both kinds);
    // the position among FillChoices(), "Off" 0 and "On" 1.
    int32_t GetAdFill() const;
    void SetAdFill(int32_t on);
    std::shared_ptr<Console::ISelectorList> FillChoices() const;

private:
    void RewardedVideoOnAdRewarded(const engine::AdReward& reward);
    void RewardedVideoOnAdClosed(const std::string& adId);
    void InterstitialOnAdClosed();
    bool subscribed_ = false;
};

} // namespace Kernel::Advertising
