#include "ads/PeltoProvider.h"

#include <optional>

namespace Kernel::Advertising {

void PeltoProvider::Init() {
    if (subscribed_) return;
    subscribed_ = true;
    // The handlers stay subscribed for the whole run; the network skips them once this
    // component is gone.
    engine::AdNetwork& net = engine::AdNetwork::shared();
    net.rewardGranted.add(this, &PeltoProvider::RewardedVideoOnAdRewarded);
    net.rewardedClosed.add(this, &PeltoProvider::RewardedVideoOnAdClosed);
    net.interstitialClosed.add(this, &PeltoProvider::InterstitialOnAdClosed);
}

void PeltoProvider::ShowRewarded() { engine::AdNetwork::shared().playRewarded("", std::nullopt); }

void PeltoProvider::ShowInterstitial() { engine::AdNetwork::shared().showInterstitial("", std::nullopt); }

bool PeltoProvider::IsRewardedAvailable() { return engine::AdNetwork::shared().isRewardedReady(std::nullopt); }

bool PeltoProvider::IsInterstitialAvailable() { return engine::AdNetwork::shared().isInterstitialReady(std::nullopt); }

void PeltoProvider::RewardedVideoOnAdRewarded(const engine::AdReward&) { OnRewardedShown(true); }

void PeltoProvider::RewardedVideoOnAdClosed(const std::string&) { OnRewardedShown(false); }

void PeltoProvider::InterstitialOnAdClosed() { OnInterstitialShown(); }

void PeltoProvider::reflect(engine::TypeBuilder<PeltoProvider>& t) {
    t.fullName("Kernel.Advertising.PeltoProvider");
    t.base<AdProviderBase>();
}

} // namespace Kernel::Advertising
