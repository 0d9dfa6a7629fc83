/*
 * Listens to the game model's state changes and turns the relevant ones into tutorial and level
 * events. onCreate finds the model and the Analytics component and subscribes; the handler then
 * reads the state and level from the model, since the event passes no arguments. onDestroy undoes
 * the subscription.
 */
#include "analytics/ZorazAnalytics.h"

#include "flow/GameController.h"
#include "flow/models/GameModel.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace Kernel::Analysis {

using Models::GameState;

void ZorazAnalytics::onCreate() {
    if (auto* gc = world().findFirst<Controllers::GameController>()) gameModel = gc->gameModel;
    // A reference that is already set is kept; the world is searched only when there is none.
    if (!Analytics) {
        Analytics.reset(world().findFirst<Kernel::Analysis::Analytics>());
        if (!Analytics) engine::Log::error("ZorazAnalytics: no Analytics component; game states are not reported");
    }
    if (gameModel) {
        gameModel->StateChangedEvent.add(this, &ZorazAnalytics::GameModelStateChangedEvent);
        // Remembers the exact model subscribed to, so onDestroy unsubscribes from that one even if
        // gameModel is later pointed elsewhere.
        subscribedTo_ = gameModel.get();
    } else {
        engine::Log::error("ZorazAnalytics: no game model found; game states are not reported");
    }
}

void ZorazAnalytics::onDestroy() {
    // The model is a data asset that outlives every component.
    if (subscribedTo_) subscribedTo_->StateChangedEvent.remove(this, &ZorazAnalytics::GameModelStateChangedEvent);
    // Clearing the pointer makes a repeated onDestroy do nothing.
    subscribedTo_ = nullptr;
}

void ZorazAnalytics::GameModelStateChangedEvent() {
    Kernel::Analysis::Analytics* a = Analytics.get();
    Models::GameModel* m = gameModel.get();
    // The subscription is made even when no Analytics component was found, so both references are
    // checked on every change.
    if (!a || !m) return;
    switch (m->State) {
    case GameState::TutorialStep1Started: a->TutorialStepStarted(1); break;
    case GameState::TutorialStep1Completed: a->TutorialStepCompleted(1); break;
    case GameState::TutorialStep1Failed: a->TutorialStepFailed(1); break;
    case GameState::TutorialStep2Started: a->TutorialStepStarted(2); break;
    case GameState::TutorialStep2Completed: a->TutorialStepCompleted(2); break;
    case GameState::TutorialStep2Failed: a->TutorialStepFailed(2); break;
    case GameState::Game: a->LevelStarted(m->Level); break;
    // The level number has already moved on when a won level is reported.
    case GameState::LevelCompleted: a->LevelCompleted(m->Level - 1); break;
    case GameState::LevelFailed: a->LevelFailed(m->Level); break;
    default: break;
    }
}

void ZorazAnalytics::reflect(engine::TypeBuilder<ZorazAnalytics>& t) {
    t.fullName("Kernel.Analysis.ZorazAnalytics");
    t.field("gameModel", &ZorazAnalytics::gameModel);
    t.field("Analytics", &ZorazAnalytics::Analytics);
}

} // namespace Kernel::Analysis
