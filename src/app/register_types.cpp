// The one explicit list of reflected game types, called once at start-up. Each subsystem adds
// its types here and fills in the hooks it serves (see game_hooks.h).
#include "app/game_hooks.h"

#include "platform/adnet/ad_network.h"
#include "platform/analytics_service/analytics_service.h"

namespace app {

GameHooks& hooks() {
    static GameHooks h;
    return h;
}

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;

    // Advertising and analytics: the scenario `ads` command drives the simulated network, and
    // each run starts with a fresh network and a service that reopens its files.
    hooks().adsRewarded = [](const std::string& mode) { return engine::AdNetwork::shared().setRewardedMode(mode); };
    hooks().adsInterstitial = [](const std::string& mode) {
        return engine::AdNetwork::shared().setInterstitialMode(mode);
    };
    hooks().onApplicationStart.push_back([] {
        engine::AdNetwork::shared().reset();
        engine::AnalyticsService::shared().shutdown();
        engine::AnalyticsService::shared().configure({});
    });
}

} // namespace app
