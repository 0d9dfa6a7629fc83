/*
 * Simulates an ad network as a small state machine stepped by the frame loop. A request that finds
 * the network idle, with fill and past the ready time, moves it from Idle to Showing and starts a
 * countdown; otherwise it is traced, logged and dropped. tweenStep runs the countdown and raises
 * the reward, and Closing leads to finish, which returns to Idle, sets the next ready time and
 * raises the close event. Both kinds of ad share one phase, so a rewarded video on screen also
 * blocks an interstitial.
 */
#include "platform/adnet/ad_network.h"

#include <algorithm>
#include <exception>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/core/services.h"

namespace engine {

AdNetwork& AdNetwork::shared() { return Services::current().get<AdNetwork>(); }

// Reads 0 without a current world. That equals the initial ready times, so a first ad with fill
// still counts as ready.
double AdNetwork::now() const {
    World* w = World::current();
    return w ? w->time().time : 0.0;
}

unsigned long long AdNetwork::frame() const {
    World* w = World::current();
    return w ? w->time().frameCount : 0;
}

// The placement is ignored: all placements share one fill flag and one ready time.
bool AdNetwork::isRewardedReady(const std::optional<std::string>&) const {
    return settings_.rewardedFill && phase_ == Phase::Idle && now() >= rewardedReadyAt_;
}

bool AdNetwork::isInterstitialReady(const std::optional<std::string>&) const {
    return settings_.interstitialFill && phase_ == Phase::Idle && now() >= interstitialReadyAt_;
}

void AdNetwork::playRewarded(std::string_view, const std::optional<std::string>& placementId) {
    const bool ready = isRewardedReady(placementId);
    {
        auto rec = Trace::record("ad");
        rec.add("op", "rewarded-request");
        if (!traceReason_.empty()) rec.add("reason", traceReason_);
        if (!personalised_) rec.add("nonPersonalised", true);
        if (!ready) rec.add("refused", true);
    }
    if (!ready) {
        Log::warning(phase_ != Phase::Idle ? "ad network: rewarded video asked for while an ad is on screen; refused"
                                           : "ad network: rewarded video asked for but none is ready; refused");
        return;
    }
    phase_ = Phase::Showing;
    kind_ = AdKind::Rewarded;
    secondsLeft_ = std::max(0.0, settings_.rewardedSeconds);
    granted_ = false;
    skipped_ = false;
    // tweenStep does nothing until the frame count passes this value, so even a countdown of 0
    // seconds gives no outcome in the requesting frame.
    changedFrame_ = frame();
    // Refused requests return earlier and use up no number: the first accepted video is
    // "rewarded-1".
    adId_ = "rewarded-" + std::to_string(++serial_);
}

void AdNetwork::showInterstitial(std::string_view, const std::optional<std::string>& placementId) {
    const bool ready = isInterstitialReady(placementId);
    {
        auto rec = Trace::record("ad");
        rec.add("op", "interstitial-request");
        if (!traceReason_.empty()) rec.add("reason", traceReason_);
        if (!personalised_) rec.add("nonPersonalised", true);
        if (!ready) rec.add("refused", true);
    }
    if (!ready) {
        Log::warning(phase_ != Phase::Idle ? "ad network: interstitial asked for while an ad is on screen; refused"
                                           : "ad network: interstitial asked for but none is ready; refused");
        return;
    }
    phase_ = Phase::Showing;
    kind_ = AdKind::Interstitial;
    secondsLeft_ = std::max(0.0, settings_.interstitialSeconds);
    granted_ = false;
    skipped_ = false;
    changedFrame_ = frame();
    Trace::record("ad").add("op", "interstitial-shown");
}

bool AdNetwork::setRewardedMode(std::string_view mode) {
    if (mode == "grant-close") {
        settings_.rewardedFill = true;
        settings_.rewardedEnding = RewardedEnding::GrantThenClose;
    } else if (mode == "close") {
        settings_.rewardedFill = true;
        settings_.rewardedEnding = RewardedEnding::CloseOnly;
    } else if (mode == "grant") {
        settings_.rewardedFill = true;
        settings_.rewardedEnding = RewardedEnding::GrantOnly;
    } else if (mode == "none") {
        // The ending is left as it was, and a video already on screen runs on, since fill is
        // checked at the request.
        settings_.rewardedFill = false;
    } else {
        return false;
    }
    return true;
}

bool AdNetwork::setInterstitialMode(std::string_view mode) {
    if (mode == "show") settings_.interstitialFill = true;
    else if (mode == "none") settings_.interstitialFill = false;
    else return false;
    return true;
}

AdDisplay AdNetwork::display() const {
    AdDisplay d;
    if (phase_ == Phase::Idle) return d;
    // Closing still counts as showing, but canClose is then false because the close is already
    // under way.
    d.isShowing = true;
    d.kind = kind_;
    d.secondsLeft = secondsLeft_;
    // A rewarded video may be closed at any time (early means skipped); an interstitial only
    // once its countdown has run out.
    d.canClose = phase_ == Phase::Showing && (kind_ == AdKind::Rewarded || secondsLeft_ <= 0);
    return d;
}

// Raises no event itself. It moves to Closing, and a later tweenStep calls finish, so the close
// handlers run inside the frame step.
void AdNetwork::closePressed() {
    if (phase_ != Phase::Showing) return;
    if (kind_ == AdKind::Interstitial && secondsLeft_ > 0) return;
    if (kind_ == AdKind::Rewarded && !granted_) skipped_ = true;
    phase_ = Phase::Closing;
}

// serial_ is left running, so identifiers handed out before the reset are not used again.
void AdNetwork::reset() {
    settings_ = AdNetworkSettings{};
    traceReason_.clear();
    personalised_ = true;
    phase_ = Phase::Idle;
    kind_ = AdKind::None;
    secondsLeft_ = 0;
    granted_ = skipped_ = false;
    changedFrame_ = 0;
    adId_.clear();
    rewardedReadyAt_ = interstitialReadyAt_ = 0;
    rewardGranted.clear();
    rewardedClosed.clear();
    interstitialClosed.clear();
}

// Handlers run inside the engine's frame slot, where nothing else would catch for them.
template <typename F>
void AdNetwork::notify(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        logf(LogLevel::Error, "ad network: a ", what, " handler threw: ", e.what());
    } catch (...) {
        logf(LogLevel::Error, "ad network: a ", what, " handler threw");
    }
}

// Takes the kind by value because kind_ is cleared before the branch below tests it.
void AdNetwork::finish(AdKind kind) {
    // Counted from the end of the ad: ending at 10 s with a delay of 5 s makes the next one ready
    // at 15 s.
    const double readyAt = now() + std::max(0.0, settings_.loadDelaySeconds);
    // Both conditions matter: a video skipped before its reward still reports its close, even
    // under GrantOnly.
    const bool grantOnly = granted_ && settings_.rewardedEnding == RewardedEnding::GrantOnly;
    // A copy, because a close handler may start the next video and overwrite adId_ while the event
    // is being raised.
    const std::string id = adId_;
    // The state is settled before the handlers run, so they may ask for the next ad.
    phase_ = Phase::Idle;
    kind_ = AdKind::None;
    if (kind == AdKind::Rewarded) {
        rewardedReadyAt_ = readyAt;
        if (!grantOnly) {
            Trace::record("ad").add("op", "rewarded-result").add("shown", false);
            notify("rewarded-closed", [&] { rewardedClosed.raise(id); });
        }
    } else {
        interstitialReadyAt_ = readyAt;
        Trace::record("ad").add("op", "interstitial-closed");
        notify("interstitial-closed", [&] { interstitialClosed.raise(); });
    }
}

// With a countdown of 0 and no interactive player, a video asked for in frame 10 is granted in
// frame 11 and closed in frame 12.
void AdNetwork::tweenStep(World& world, float dt) {
    if (phase_ == Phase::Idle) return;
    const unsigned long long f = world.time().frameCount;
    // An outcome never arrives in the frame that asked for the ad.
    if (f <= changedFrame_) return;
    if (phase_ == Phase::Showing) {
        secondsLeft_ = std::max(0.0, secondsLeft_ - static_cast<double>(dt));
        if (secondsLeft_ > 0) return;
        if (kind_ == AdKind::Rewarded && !granted_ && !skipped_ &&
            settings_.rewardedEnding != RewardedEnding::CloseOnly) {
            granted_ = true;
            // Stamping the frame again holds back the close, so reward and close do not arrive in
            // the same frame.
            changedFrame_ = f;
            if (!settings_.interactive) phase_ = Phase::Closing;  // dismissed on the next frame
            Trace::record("ad").add("op", "rewarded-result").add("shown", true);
            AdReward reward{"reward", 1, ""};
            // The phase is not Idle yet, so a handler that asks for another ad here is refused;
            // the close handlers can ask.
            notify("reward-granted", [&] { rewardGranted.raise(reward); });
            return;
        }
        if (settings_.interactive) return;  // stays until the player closes it
        // Falls through to finish in this same step, unlike the reward path, which returns first.
        phase_ = Phase::Closing;
    }
    if (phase_ == Phase::Closing) finish(kind_);
}

} // namespace engine
