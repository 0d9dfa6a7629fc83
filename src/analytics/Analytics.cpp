/*
 * Turns game moments into named events and controls their way to the provider. A moment method
 * builds a name such as "Levels:3:Failed" and passes it through DesignEvent, ProgressionEvent or
 * ResourceEvent to send(), which delivers, holds or drops it. Counters are read and written
 * through model() and saved after a change, whatever became of the event. onCreate must come
 * first, because it loads the saved counters and finds the settings that decide about consent.
 */
#include "analytics/Analytics.h"

#include "console/AssertAttribute.h"
#include "flow/SaveMeEx.h"
#include "platform/core/clock.h"
#include "platform/core/log.h"

namespace Kernel::Analysis {

namespace {
std::string num(int32_t v) { return std::to_string(v); }
} // namespace

// May return null, so callers must check. The missing provider is logged on the first call only;
// otherwise every event would repeat the error.
AnalyticsProviderBase* Analytics::provider() {
    AnalyticsProviderBase* p = ProviderBase.get();
    if (!p && !warnedNoProvider_) {
        warnedNoProvider_ = true;
        engine::Log::error("Analytics: no provider is set (ProviderBase); events are dropped");
    }
    return p;
}

// Never null: with no asset set, the counters go to the fallback, which save() then leaves
// unsaved.
AnalyticsModel* Analytics::model() { return Model ? Model.get() : &fallbackModel_; }

void Analytics::save() {
    if (Model) SaveMeEx::SaveMe(*Model);
}

// Length of the current attempt in seconds. It is 0 when no level was started in this run, and
// also when the clock was set back behind the start, so a level's total can never shrink.
double Analytics::attemptSeconds() const {
    if (currentLevelStartTime == 0) return 0;
    const int64_t d = engine::Clock::nowTicks() - currentLevelStartTime;
    return d <= 0 ? 0.0 : static_cast<double>(d) / static_cast<double>(engine::Clock::ticksPerSecond);
}

void Analytics::onCreate() {
    if (Model) {
        // Loading comes before GameLaunched() below, which needs the saved flag to tell a first
        // launch from a later one.
        SaveMeEx::LoadMe(*Model);
    } else {
        engine::Log::error("Analytics: no model is set (Model); counters are kept for this run only");
        fallbackModel_.Reset();
    }
    // Swapped before Initialize(), so in debug the real provider is not even initialised from
    // here.
    if (Debug) ProviderBase = DebugProviderBase;
    if (AnalyticsProviderBase* p = provider()) p->Initialize();
    // Must precede GameLaunched(): while settings_ is empty, send() takes consent as given, and
    // the launch event would go out without an answer from the player.
    settings_.reset(Kernel::PlayerSettings::find(world()));
    GameLaunched();
}

void Analytics::onEnable() {
    if (Kernel::PlayerSettings* s = settings_.get())
        s->ConsentChangedEvent.add(this, &Analytics::SettingsOnConsentChangedEvent);
}

void Analytics::onDisable() {
    if (Kernel::PlayerSettings* s = settings_.get())
        s->ConsentChangedEvent.remove(this, &Analytics::SettingsOnConsentChangedEvent);
}

void Analytics::send(Send event) {
    AnalyticsProviderBase* p = provider();
    // Without a provider the event is dropped at once, even while consent is unknown; it does not
    // join the queue.
    if (!p) return;
    const Models::ConsentState consent =
        settings_ ? settings_->Consent() : Models::ConsentState::Granted;
    switch (consent) {
    case Models::ConsentState::Granted: event(*p); break;
    case Models::ConsentState::Denied: break;
    case Models::ConsentState::Unknown:
        // New events are added at the back, so the front is the oldest. With 1000 waiting, one
        // more pushes out the first and the size stays 1000.
        if (waiting_.size() >= kMaxWaitingEvents) waiting_.erase(waiting_.begin());
        waiting_.push_back(std::move(event));
        break;
    }
}

void Analytics::SettingsOnConsentChangedEvent() {
    std::vector<Send> waiting;
    // The queue is emptied before anything is sent, so an event added during the replay cannot
    // disturb the loop. It also means that a call without granted consent discards what was
    // waiting.
    waiting.swap(waiting_);
    if (!settings_ || !settings_->ConsentGranted()) return;
    // Replays in order of arrival and calls the provider directly, since consent has just been
    // checked.
    if (AnalyticsProviderBase* p = provider())
        for (Send& e : waiting) e(*p);
}

void Analytics::onApplicationFocus(bool focus) {
    if (focus) SessionStarted();
}

void Analytics::onApplicationQuit() { SessionEnded(); }

void Analytics::ProgressionEvent(ProgressionStatus status, std::string progression01) {
    // The lambda captures copies, here and in the methods below, because the event may wait in the
    // queue long after this call and its arguments are gone.
    send([=](AnalyticsProviderBase& p) { p.ProgressionEvent(status, progression01); });
}

void Analytics::DesignEvent(std::string eventName) {
    send([=](AnalyticsProviderBase& p) { p.DesignEvent(eventName); });
}

void Analytics::DesignEvent(std::string eventName, float eventValue) {
    send([=](AnalyticsProviderBase& p) { p.DesignEvent(eventName, eventValue); });
}

void Analytics::ResourceEvent(ResourceFlowType flowType, int32_t amount, std::string currency, std::string type,
                              std::string id) {
    send([=](AnalyticsProviderBase& p) { p.ResourceEvent(flowType, amount, currency, type, id); });
}

void Analytics::GameLaunched() {
    AnalyticsModel& m = *model();
    // The flag is set whether or not the event got through, so a launch event dropped for lack of
    // consent is not sent again on a later launch.
    const bool first = !m.GameLauched;
    if (first) DesignEvent("GameLaunched");
    m.GameLauched = true;
    // The moment of the first launch: later launches keep it, so the time since the first
    // launch keeps growing across runs.
    if (first || m.GameLauchedTime <= 0) m.GameLauchedTime = engine::Clock::nowTicks();
    save();
}

void Analytics::SessionStarted() {
    AnalyticsModel& m = *model();
    // Session numbers count from 0, so 0 to 99 are reported, which makes 100 sessions. Beyond that
    // the session times are no longer updated either.
    if (m.NumSessions >= kMaxSessions) return;
    const double offline = m.OfflineTimeMinutes();
    m.SessionStartTime = engine::Clock::nowTicks();
    save();
    DesignEvent("Session:" + num(m.NumSessions) + ":Started", static_cast<float>(offline));
}

void Analytics::SessionEnded() {
    AnalyticsModel& m = *model();
    if (m.NumSessions >= kMaxSessions) return;
    // Sent before the number goes up, so that it matches the Started event: session 4 sends
    // "Session:4:Started" and "Session:4:Played", and the next one is 5.
    DesignEvent("Session:" + num(m.NumSessions) + ":Played", static_cast<float>(m.SessionLength()));
    m.NumSessions += 1;
    m.LastOnlineTime = engine::Clock::nowTicks();
    save();
}

void Analytics::LevelStarted(int32_t level) {
    AnalyticsModel& m = *model();
    // The progression event goes out for every attempt, while the "Levels:" event below is sent
    // only for the first, guarded by the saved CurrentLevelStarted. Starting level 3, failing and
    // starting again gives two progression starts but a single "Levels:3:Started", even if the
    // game was restarted in between.
    ProgressionEvent(ProgressionStatus::Start, "Level " + num(level));
    currentLevelStartTime = engine::Clock::nowTicks();
    if (!m.CurrentLevelStarted) {
        const double sinceLaunch = m.TotalGameplayTimeSinceFirstLaunch();
        m.CurrentLevelStarted = true;
        m.CurrentLevelStartTime = currentLevelStartTime;
        m.CurrentLevelTotalPlaytime = 0;
        save();
        DesignEvent("Levels:" + num(level) + ":Started", static_cast<float>(sinceLaunch));
    }
}

void Analytics::LevelFailed(int32_t level) {
    AnalyticsModel& m = *model();
    // Adds this attempt to the level's saved total. The start time is not cleared, so LevelStarted
    // must run before the next failure or the same seconds are counted twice.
    m.CurrentLevelTotalPlaytime += attemptSeconds();
    save();
    ProgressionEvent(ProgressionStatus::Fail, "Level " + num(level));
    DesignEvent("Levels:" + num(level) + ":Failed");
}

void Analytics::LevelCompleted(int32_t level) {
    AnalyticsModel& m = *model();
    ProgressionEvent(ProgressionStatus::Complete, "Level " + num(level));
    // The value is the play time over all attempts: failures after 40 and 25 seconds and a win
    // after 30 report 95. It has to be read before the total is cleared below.
    DesignEvent("Levels:" + num(level) + ":Completed", static_cast<float>(m.CurrentLevelTotalPlaytime + attemptSeconds()));
    // Clearing the flag lets the next LevelStarted count as a first attempt and begin a new total.
    m.CurrentLevelStarted = false;
    m.CurrentLevelTotalPlaytime = 0;
    save();
}

void Analytics::TutorialStepStarted(int32_t step) {
    DesignEvent("Tutorial:" + num(step) + ":Started", static_cast<float>(model()->TotalGameplayTimeSinceFirstLaunch()));
}

void Analytics::TutorialStepFailed(int32_t step) { DesignEvent("Tutorial:" + num(step) + ":Failed"); }

void Analytics::TutorialStepCompleted(int32_t step) {
    DesignEvent("Tutorial:" + num(step) + ":Completed",
                static_cast<float>(model()->TotalGameplayTimeSinceFirstLaunch()));
}

void Analytics::RewardedTriggered(std::string name, int32_t level) {
    DesignEvent("Rewarded:" + name + ":Triggered", static_cast<float>(level));
}

void Analytics::RewardedSuggested(std::string name, int32_t level) {
    DesignEvent("Rewarded:" + name + ":Suggested", static_cast<float>(level));
}

void Analytics::RewardedVideoShown(std::string name, int32_t level) {
    // The two checks are independent: the first reward ever watched sends both events, and the
    // first one in a later run sends only the session event.
    FirstTakenRewardedEver(name, level);
    FirstTakenRewardedSession(name, level);
}

void Analytics::FirstTakenRewardedEver(std::string name, int32_t level) {
    AnalyticsModel& m = *model();
    // This flag is in the saved model and holds across runs, unlike rewardedWatchedThisSession,
    // which starts as false in each run.
    if (m.FirstTakenRewardedEver) return;
    DesignEvent("Rewarded:FirstWatched:" + name, static_cast<float>(level));
    m.FirstTakenRewardedEver = true;
    save();
}

void Analytics::FirstTakenRewardedSession(std::string name, int32_t level) {
    if (rewardedWatchedThisSession) return;
    rewardedWatchedThisSession = true;
    DesignEvent("Rewarded:FirstWatchedSession:" + name, static_cast<float>(level));
}

void Analytics::InterstitialShowSucceeded(int32_t level) {
    DesignEvent("Interstitials:ShowSucceeded", static_cast<float>(level));
}

void Analytics::BonusLevelStarted(std::string name, int32_t level) {
    DesignEvent("Bonus:" + name + ":Started", static_cast<float>(level));
}

void Analytics::AddMoney(int32_t amount, std::string currency, std::string type, std::string id) {
    // Zero and negative amounts are ignored. The direction lies in the flow type and not in the
    // sign: spending 50 is sent as Sink with 50, not -50.
    if (amount <= 0) return;
    ResourceEvent(ResourceFlowType::Source, amount, std::move(currency), std::move(type), std::move(id));
}

void Analytics::SpendMoney(int32_t amount, std::string currency, std::string type, std::string id) {
    if (amount <= 0) return;
    ResourceEvent(ResourceFlowType::Sink, amount, std::move(currency), std::move(type), std::move(id));
}

void Analytics::reflect(engine::TypeBuilder<Analytics>& t) {
    using A = Analytics;
    t.fullName("Kernel.Analysis.Analytics");
    t.field("Debug", &A::Debug).mark(Kernel::Console::AssertAttribute(Kernel::Console::AssertionConditionType::False));
    t.field("Model", &A::Model);
    t.field("ProviderBase", &A::ProviderBase);
    t.field("DebugProviderBase", &A::DebugProviderBase);
    t.method("ProgressionEvent", &A::ProgressionEvent);
    // DesignEvent is overloaded, so the cast is needed to pick which of the two member functions
    // is registered.
    t.method("DesignEvent", static_cast<void (A::*)(std::string)>(&A::DesignEvent));
    t.method("DesignEvent", static_cast<void (A::*)(std::string, float)>(&A::DesignEvent));
    t.method("ResourceEvent", &A::ResourceEvent);
    t.method("GameLaunched", &A::GameLaunched);
    t.method("SessionStarted", &A::SessionStarted);
    t.method("SessionEnded", &A::SessionEnded);
    t.method("LevelStarted", &A::LevelStarted);
    t.method("LevelFailed", &A::LevelFailed);
    t.method("LevelCompleted", &A::LevelCompleted);
    t.method("TutorialStepStarted", &A::TutorialStepStarted);
    t.method("TutorialStepFailed", &A::TutorialStepFailed);
    t.method("TutorialStepCompleted", &A::TutorialStepCompleted);
    t.method("RewardedTriggered", &A::RewardedTriggered);
    t.method("RewardedSuggested", &A::RewardedSuggested);
    t.method("RewardedVideoShown", &A::RewardedVideoShown);
    t.method("FirstTakenRewardedEver", &A::FirstTakenRewardedEver);
    t.method("FirstTakenRewardedSession", &A::FirstTakenRewardedSession);
    t.method("InterstitialShowSucceeded", &A::InterstitialShowSucceeded);
    t.method("BonusLevelStarted", &A::BonusLevelStarted);
    t.method("AddMoney", &A::AddMoney);
    t.method("SpendMoney", &A::SpendMoney);
    t.method("SettingsOnConsentChangedEvent", &A::SettingsOnConsentChangedEvent);
}

} // namespace Kernel::Analysis
