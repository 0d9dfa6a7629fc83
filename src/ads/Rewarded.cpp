/*
 * Runs the facade's life cycle and relays between callers and the provider. onCreate settles which
 * provider is used, initialises it, listens to it, starts the interstitial interval and passes on
 * the consent known so far. After that, requests go down through Provider, and outcomes come back
 * through two handlers that raise them again as the facade's own events. Only interstitials are
 * held back by time; the other requests go on whenever a provider exists.
 */
#include "ads/Rewarded.h"

#include "console/AssertAttribute.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace Kernel::Advertising {

void Rewarded::restartInterval() {
    // The period is widened to 64 bits before the multiplication, because seconds times ticks per
    // second can outgrow 32 bits. With the default of 45, the next interstitial may come 45 *
    // ticksPerSecond ticks from now.
    nextInterstitialIn = engine::Clock::nowTicks() + static_cast<int64_t>(InterstitialPeriodSec) * engine::Clock::ticksPerSecond;
}

void Rewarded::onCreate() {
    if (Debug) {
        if (!DebugProvider) {
            // The development provider is a plain base provider; make one rather than show no ads.
            engine::Log::warning("Rewarded: Debug is set but no DebugProvider; using a plain provider");
            DebugProvider.reset(&object().addComponent<AdProviderBase>());
        }
        // Debug wins over a Provider that is already set; from here on the rest of the class sees
        // only the development one.
        Provider = DebugProvider;
    }
    if (AdProviderBase* p = Provider.get()) {
        p->Init();
        p->RewardedVideoAdShownEvent.add(this, &Rewarded::ProviderOnRewardedVideoAdShownEvent);
        p->InterstitialAdShownEvent.add(this, &Rewarded::ProviderOnInterstitialAdShownEvent);
        // Provider is a public field and may be pointed elsewhere later, so the one actually
        // subscribed to is kept for onDestroy to unsubscribe from.
        subscribedTo_ = Provider;
    } else {
        engine::Log::error("Rewarded: no Provider is set; no advertisement can be shown");
    }
    restartInterval();
    settings_.reset(Kernel::PlayerSettings::find(world()));
    // The change event covers only later answers, so the current one is handed over here directly;
    // settings_ must be filled first or the call returns without doing anything.
    SettingsOnConsentChangedEvent();
}

// Depends on settings_ having been found in onCreate: while it is empty nothing is subscribed, and
// later consent changes do not reach the provider.
void Rewarded::onEnable() {
    if (Kernel::PlayerSettings* s = settings_.get())
        s->ConsentChangedEvent.add(this, &Rewarded::SettingsOnConsentChangedEvent);
}

void Rewarded::onDisable() {
    if (Kernel::PlayerSettings* s = settings_.get())
        s->ConsentChangedEvent.remove(this, &Rewarded::SettingsOnConsentChangedEvent);
}

void Rewarded::SettingsOnConsentChangedEvent() {
    // A facade without settings (tests, tools) keeps the network's own default.
    if (!settings_) return;
    if (AdProviderBase* p = Provider.get()) p->SetPersonalised(settings_->ConsentGranted());
}

void Rewarded::onDestroy() {
    if (AdProviderBase* p = subscribedTo_.get()) {
        p->RewardedVideoAdShownEvent.remove(this, &Rewarded::ProviderOnRewardedVideoAdShownEvent);
        p->InterstitialAdShownEvent.remove(this, &Rewarded::ProviderOnInterstitialAdShownEvent);
    }
}

void Rewarded::ShowBanner() {
    if (AdProviderBase* p = Provider.get()) p->ShowBanner();
}

void Rewarded::ShowRewarded() {
    if (AdProviderBase* p = Provider.get()) p->ShowRewarded();
}

bool Rewarded::IsRewardedAvailable() {
    AdProviderBase* p = Provider.get();
    return p && p->IsRewardedAvailable();
}

bool Rewarded::IsInterstitialAvailable() {
    // The interval is checked before the provider is asked. The limit itself is allowed: with
    // nextInterstitialIn at 1000, tick 999 is refused and tick 1000 goes on to the provider.
    if (engine::Clock::nowTicks() < nextInterstitialIn) return false;
    AdProviderBase* p = Provider.get();
    return p && p->IsInterstitialAvailable();
}

void Rewarded::ShowInterstitial() {
    if (IsInterstitialAvailable()) {
        // The interval restarts at the request, not when the ad ends.
        restartInterval();
        // Provider is used without a check because IsInterstitialAvailable() returns true only
        // when there is one; an override of that method must keep this promise.
        Provider->ShowInterstitial();
    } else {
        InterstitialShownEvent.raise();
    }
}

void Rewarded::ProviderOnRewardedVideoAdShownEvent(bool shown) { RewardedShownEvent.raise(shown); }

void Rewarded::ProviderOnInterstitialAdShownEvent() { InterstitialShownEvent.raise(); }

void Rewarded::reflect(engine::TypeBuilder<Rewarded>& t) {
    t.fullName("Kernel.Advertising.Rewarded");
    t.field("Debug", &Rewarded::Debug).mark(Kernel::Console::AssertAttribute(Kernel::Console::AssertionConditionType::False));
    t.field("InterstitialPeriodSec", &Rewarded::InterstitialPeriodSec);
    t.field("nextInterstitialIn", &Rewarded::nextInterstitialIn);
    t.field("Provider", &Rewarded::Provider);
    t.field("DebugProvider", &Rewarded::DebugProvider);
    t.method("ShowBanner", &Rewarded::ShowBanner);
    t.method("ShowRewarded", &Rewarded::ShowRewarded);
    t.method("ShowInterstitial", &Rewarded::ShowInterstitial);
    t.method("IsRewardedAvailable", &Rewarded::IsRewardedAvailable);
    t.method("IsInterstitialAvailable", &Rewarded::IsInterstitialAvailable);
}

} // namespace Kernel::Advertising
