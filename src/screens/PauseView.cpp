#include "screens/PauseView.h"

#include "flow/ZorazCore.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace Views {

using Models::GameState;

void PauseView::onEnable() {
    if (GameModel) following_.add(GameModel->StateChangedEvent, this, &PauseView::GameModelStateChangedEvent);
}
void PauseView::onDisable() { following_.clear(); }

// The panel is on screen exactly while a run is paused; a run that ends another way (a console
// command, a win) takes the pause with it.
void PauseView::GameModelStateChangedEvent() {
    if (!inRun() && paused_) leave();
    showWhen(paused_);
    if (engine::Button* b = PauseButton.get()) b->object().setActive(inRun() && !paused_);
}

void PauseView::onUpdate() {
    if (beginAfterLoad_ && currentState() == GameState::StartMenu) {
        // A frame after the level is back, once every screen has followed the start menu.
        beginAfterLoad_ = false;
        if (GameController) GameController->BeginGame();
        return;
    }
    if (inRun() && world().input().keyDown("escape")) paused_ ? Resume() : Pause();
}

void PauseView::onApplicationFocus(bool focus) {
    if (!focus) {
        if (inRun() && !paused_) Pause();
    } else if (paused_) {
        // Front-ends restart the game's time when the window comes back; the pause keeps it.
        world().timeSettings().timeScale = 0;
    }
}

void PauseView::hold(bool on) {
    engine::World& w = world();
    if (on) {
        timeScaleBefore_ = w.time().timeScale > 0 ? w.time().timeScale : 1.0f;
        w.timeSettings().timeScale = 0;
    } else {
        w.timeSettings().timeScale = timeScaleBefore_;
    }
    // Every scene but the screens' own: the level and what it spawned.
    for (engine::Scene* s : w.loadedScenes())
        if (s != object().scene()) w.setScenePaused(*s, on);
}

void PauseView::Pause() {
    if (paused_ || !inRun()) return;
    paused_ = true;
    hold(true);
    if (engine::Button* b = PauseButton.get()) b->object().setActive(false);
    Show();
}

void PauseView::leave() {
    if (!paused_) return;
    paused_ = false;
    hold(false);
    Hide();
    if (engine::Button* b = PauseButton.get()) b->object().setActive(inRun());
}

void PauseView::Resume() {
    leave();
    ZorazCore::Click(true, HapticTypes::Selection);
}

void PauseView::Restart() {
    leave();
    ZorazCore::Click(true, HapticTypes::Selection);
    if (!GameController) {
        engine::Log::error("PauseView.Restart: there is no game controller");
        return;
    }
    // No interstitial: the player asked for the level again, not for a break.
    beginAfterLoad_ = true;
    GameController->RestartLevel(false);
}

void PauseView::Home() {
    leave();
    ZorazCore::Click(true, HapticTypes::Selection);
    if (GameController) GameController->RestartLevel(false);
    else engine::Log::error("PauseView.Home: there is no game controller");
}

void PauseView::reflect(engine::TypeBuilder<PauseView>& t) {
    t.fullName("Views.PauseView");
    t.base<Kernel::ZorazView>();
    t.field("PauseButton", &PauseView::PauseButton);
    t.property("IsPaused", &PauseView::IsPaused);
    t.method("GameModelStateChangedEvent", &PauseView::GameModelStateChangedEvent);
    t.method("Pause", &PauseView::Pause);
    t.method("Resume", &PauseView::Resume);
    t.method("Restart", &PauseView::Restart);
    t.method("Home", &PauseView::Home);
}

} // namespace Views
