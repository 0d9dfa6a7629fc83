/*
 * Connects the advertisement contract to the shared engine::AdNetwork: requests go straight out,
 * and the network's notifications come back through the handlers that Init registers. Those
 * handlers pass each outcome to the base class, so Init must run before the first request or its
 * outcome goes unheard. Banner calls are not overridden and keep the base's empty bodies. The
 * console switch for fill works on the network's own settings and keeps no state here.
 */
#include "ads/PeltoProvider.h"

#include "console/ConsoleCommand.h"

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

void PeltoProvider::SetPersonalised(bool on) { engine::AdNetwork::shared().setPersonalised(on); }

void PeltoProvider::RewardedVideoOnAdRewarded(const engine::AdReward&) { OnRewardedShown(true); }

void PeltoProvider::RewardedVideoOnAdClosed(const std::string&) { OnRewardedShown(false); }

void PeltoProvider::InterstitialOnAdClosed() { OnInterstitialShown(); }

// Two flags are folded into one position, so a mixed state reads as "Off": rewardedFill true with
// interstitialFill false gives 0.
int32_t PeltoProvider::GetAdFill() const {
    const engine::AdNetworkSettings& s = engine::AdNetwork::shared().settings();
    return s.rewardedFill && s.interstitialFill ? 1 : 0;
}

void PeltoProvider::SetAdFill(int32_t on) {
    // Works on a copy of the current settings, so configure() gets the other values back as they
    // were and only the two fill flags differ.
    engine::AdNetworkSettings s = engine::AdNetwork::shared().settings();
    s.rewardedFill = s.interstitialFill = on != 0;
    engine::AdNetwork::shared().configure(s);
}

std::shared_ptr<Console::ISelectorList> PeltoProvider::FillChoices() const {
    return Kernel::Console::OffOnChoices();
}

void PeltoProvider::reflect(engine::TypeBuilder<PeltoProvider>& t) {
    t.fullName("Kernel.Advertising.PeltoProvider");
    t.base<AdProviderBase>();
    // The console mark below refers to this method by its registered name, so the two strings must
    // change together.
    t.method("FillChoices", &PeltoProvider::FillChoices);
    t.property("AdFill", &PeltoProvider::GetAdFill, &PeltoProvider::SetAdFill)
        .mark(Console::ConsoleCommand("Ad fill", "FillChoices"));
}

} // namespace Kernel::Advertising
