#pragma once
// The game's analytics vocabulary: turns game moments (launch, sessions, levels, tutorial
// steps, rewarded and interstitial ads, money) into named events for the provider, and keeps
// the counters those events need in the persisted AnalyticsModel.
//
// Events reach the provider only with the player's consent (PlayerSettings): declined, they are
// dropped before the provider sees them; not answered yet, they wait in memory and go out when
// the player accepts, or are dropped when the player declines. The counters are kept either way,
// so an answer changed later sends the events from then on.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analytics/AnalyticsModel.h"
#include "analytics/AnalyticsProviderBase.h"
#include "analytics/ProgressionStatus.h"
#include "analytics/ResourceFlowType.h"
#include "flow/PlayerSettings.h"
#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace Kernel::Analysis {

class Analytics : public engine::Component {
    ENGINE_REFLECT(Analytics)
public:
    // Development switch: the dropping provider replaces the real one on creation. Must be
    // false in a release build.
    bool Debug = false;
    engine::AssetRef<AnalyticsModel> Model;
    engine::Ref<AnalyticsProviderBase> ProviderBase;
    engine::Ref<AnalyticsProviderBase> DebugProviderBase;

    // After this many ended sessions no session event is sent any more.
    static constexpr int32_t kMaxSessions = 100;

    // At most this many events wait for the consent answer; older ones are dropped.
    static constexpr size_t kMaxWaitingEvents = 1000;

    void onCreate() override;
    void onEnable() override;
    void onDisable() override;
    void onApplicationFocus(bool focus) override;
    void onApplicationQuit() override;

    // Straight to the provider.
    virtual void ProgressionEvent(ProgressionStatus status, std::string progression01);
    virtual void DesignEvent(std::string eventName);
    virtual void DesignEvent(std::string eventName, float eventValue);
    virtual void ResourceEvent(ResourceFlowType flowType, int32_t amount, std::string currency, std::string type,
                               std::string id);

    void GameLaunched();
    void SessionStarted();
    void SessionEnded();
    void LevelStarted(int32_t level);
    void LevelFailed(int32_t level);
    void LevelCompleted(int32_t level);
    void TutorialStepStarted(int32_t tutorialStep);
    void TutorialStepFailed(int32_t tutorialStep);
    void TutorialStepCompleted(int32_t tutorialStep);
    void RewardedTriggered(std::string name, int32_t level);
    void RewardedSuggested(std::string name, int32_t level);
    void RewardedVideoShown(std::string name, int32_t level);
    void FirstTakenRewardedEver(std::string name, int32_t level);
    void FirstTakenRewardedSession(std::string name, int32_t level);
    void InterstitialShowSucceeded(int32_t level);
    void BonusLevelStarted(std::string name, int32_t level);
    void AddMoney(int32_t amount, std::string currency, std::string type, std::string id);
    void SpendMoney(int32_t amount, std::string currency, std::string type, std::string id);

    // In memory, for this run only: start of the current attempt at a level (0: none yet) and
    // whether a first-rewarded event was sent in this run.
    int64_t currentLevelStartTime = 0;
    bool rewardedWatchedThisSession = false;

    // Events waiting for the consent answer.
    size_t waitingCount() const { return waiting_.size(); }
    void SettingsOnConsentChangedEvent();

private:
    using Send = std::function<void(AnalyticsProviderBase&)>;
    // Hands one event to the provider as the consent allows.
    void send(Send event);
    AnalyticsProviderBase* provider();
    AnalyticsModel* model();
    void save();
    double attemptSeconds() const;
    bool warnedNoProvider_ = false;
    AnalyticsModel fallbackModel_;  // used when no model asset is set, so nothing crashes
    engine::Ref<Kernel::PlayerSettings> settings_;  // none: consent is taken as given
    std::vector<Send> waiting_;
};

} // namespace Kernel::Analysis
