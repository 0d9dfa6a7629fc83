/*
 * Default behaviour for an ad provider: a show request plays nothing here, but checks availability
 * and, if an ad is available, at once raises the event that reports it as shown. Unavailable
 * requests are dropped without any event.
 */
#include "ads/AdProviderBase.h"

namespace Kernel::Advertising {

void AdProviderBase::ShowRewarded() {
    if (IsRewardedAvailable()) RewardedVideoAdShownEvent.raise(true);
}

void AdProviderBase::ShowInterstitial() {
    if (IsInterstitialAvailable()) OnInterstitialShown();
}

// Passes the outcome on unchanged, so listeners can also receive false, which ShowRewarded above
// never sends.
void AdProviderBase::OnRewardedShown(bool shown) {
    if (!RewardedVideoAdShownEvent.empty()) RewardedVideoAdShownEvent.raise(shown);
}

void AdProviderBase::OnInterstitialShown() {
    if (!InterstitialAdShownEvent.empty()) InterstitialAdShownEvent.raise();
}

void AdProviderBase::reflect(engine::TypeBuilder<AdProviderBase>& t) {
    t.fullName("Kernel.Advertising.AdProviderBase");
    t.method("Init", &AdProviderBase::Init);
    t.method("HideBanner", &AdProviderBase::HideBanner);
    t.method("ShowBanner", &AdProviderBase::ShowBanner);
    t.method("ShowRewarded", &AdProviderBase::ShowRewarded);
    t.method("ShowInterstitial", &AdProviderBase::ShowInterstitial);
    t.method("IsRewardedAvailable", &AdProviderBase::IsRewardedAvailable);
    t.method("IsInterstitialAvailable", &AdProviderBase::IsInterstitialAvailable);
}

} // namespace Kernel::Advertising
