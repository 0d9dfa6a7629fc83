#pragma once
// The simulated advertisement mediation network: what the game's ad provider talks to.
//
// It has one shared instance (AdNetwork::shared()) that the front-ends add to the world as a
// system, so its outcomes arrive inside the frame loop (tween slot), always on a later frame
// than the request, the way a real network calls back after the player has watched.
//
// Calls:         playRewarded, showInterstitial, isRewardedReady, isInterstitialReady
// Notifications: rewardGranted(AdReward), rewardedClosed(identifier), interstitialClosed()
//
// Configuration (AdNetworkSettings): whether each kind has fill, how many seconds of game time
// the network needs to have the next ad ready after a show, and how a rewarded video ends
// (granted then closed, closed only as when skipped, or granted only).
//
// Headless runs end each ad by themselves after `rewardedSeconds` / `interstitialSeconds`.
// A windowed front-end sets `interactive`: the ad then stays on screen with its countdown until
// the player presses the close button (closePressed()); closing a rewarded video before its
// countdown ran out skips it (closed only, no reward). The front-end draws the ad from
// display(); this module draws nothing.
//
// Every request and outcome is a trace record "ad" with `op` rewarded-request, rewarded-result,
// interstitial-request, interstitial-shown or interstitial-closed. A request made while the
// player has not agreed to personalised advertising carries `nonPersonalised` true.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/event.h"
#include "platform/core/system.h"

namespace engine {

// What a granted rewarded video pays, as the network reports it.
struct AdReward {
    std::string name;
    int amount = 0;
    std::string placement;
};

enum class RewardedEnding {
    GrantThenClose,  // watched to the end, then dismissed
    CloseOnly,       // skipped: dismissed before the end, no reward
    GrantOnly,       // the network reports the reward and never the close
};

enum class AdKind { None, Rewarded, Interstitial };

struct AdNetworkSettings {
    bool rewardedFill = true;      // false: no rewarded video is ever ready
    bool interstitialFill = true;  // false: no interstitial is ever ready
    // Game seconds after an ad ends before the next one of the same kind is ready.
    double loadDelaySeconds = 0;
    RewardedEnding rewardedEnding = RewardedEnding::GrantThenClose;
    // Length of the countdown of each kind, in game seconds.
    double rewardedSeconds = 0;
    double interstitialSeconds = 0;
    // A player closes the ad (windowed builds); otherwise it ends by itself.
    bool interactive = false;
};

// What a windowed front-end needs to draw the ad on top of the game.
struct AdDisplay {
    bool isShowing = false;
    AdKind kind = AdKind::None;
    double secondsLeft = 0;  // of the countdown
    bool canClose = false;   // the close button is active
};

class AdNetwork : public System {
public:
    AdNetwork() = default;
    // The one instance the game and the front-ends share.
    static AdNetwork& shared();

    // ---- Calls --------------------------------------------------------------------------------
    // Starts a rewarded video. Refused (no outcome at all, logged) when none is ready.
    void playRewarded(std::string_view placementName = "", const std::optional<std::string>& placementId = std::nullopt);
    // Starts an interstitial. Refused (no outcome at all, logged) when none is ready.
    void showInterstitial(std::string_view placementName = "", const std::optional<std::string>& placementId = std::nullopt);
    bool isRewardedReady(const std::optional<std::string>& placementId = std::nullopt) const;
    bool isInterstitialReady(const std::optional<std::string>& placementId = std::nullopt) const;

    // ---- Notifications ------------------------------------------------------------------------
    Event<const AdReward&> rewardGranted;
    Event<const std::string&> rewardedClosed;  // the ad's identifier
    Event<> interstitialClosed;

    // ---- Configuration ------------------------------------------------------------------------
    void configure(const AdNetworkSettings& s) { settings_ = s; }
    const AdNetworkSettings& settings() const { return settings_; }
    // The scenario modes: rewarded "grant-close", "close", "grant", "none" (nothing ready);
    // interstitial "show", "none". False for an unknown mode (nothing changes).
    bool setRewardedMode(std::string_view mode);
    bool setInterstitialMode(std::string_view mode);
    // The game's reason for the next requests, written into their trace records only.
    void setTraceReason(std::string reason) { traceReason_ = std::move(reason); }
    // Whether the next requests may use the player's data to choose the ad (the player's
    // consent). Without it the network serves non-personalised ads.
    void setPersonalised(bool on) { personalised_ = on; }
    bool personalised() const { return personalised_; }

    // ---- Display ------------------------------------------------------------------------------
    AdDisplay display() const;
    // The close button of the ad on screen was pressed. Ignored while nothing is showing, and
    // for an interstitial while its countdown runs.
    void closePressed();

    // Back to the start: default settings, nothing showing or pending, no subscribers.
    void reset();

    void tweenStep(World& world, float dt) override;

private:
    enum class Phase { Idle, Showing, Closing };
    double now() const;
    unsigned long long frame() const;
    template <typename F> void notify(const char* what, F&& f);
    void finish(AdKind kind);

    AdNetworkSettings settings_;
    std::string traceReason_;
    bool personalised_ = true;
    Phase phase_ = Phase::Idle;
    AdKind kind_ = AdKind::None;
    double secondsLeft_ = 0;
    bool granted_ = false;
    bool skipped_ = false;
    unsigned long long changedFrame_ = 0;  // frame of the last step, so outcomes come later
    unsigned long long serial_ = 0;        // identifies each rewarded video
    std::string adId_;
    double rewardedReadyAt_ = 0;           // game time
    double interstitialReadyAt_ = 0;
};

} // namespace engine
