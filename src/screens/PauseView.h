#pragma once
// Pausing a run: the pause button (or Escape) during a run, and losing focus during a run (the
// window, or the page hidden on the web), open the pause panel, so a player who comes back
// finds the game paused rather than lost. While paused the game's time stands (time scale 0),
// the level scene is held (its per-frame logic does not run) and no sound plays. The panel
// resumes the run, restarts the level from its start or goes back to the start menu.
#include "platform/core/subscriptions.h"
#include "platform/ui/Button.h"
#include "screens/ZorazView.h"

namespace Views {

class PauseView : public Kernel::ZorazView {
    ENGINE_REFLECT(PauseView)
public:
    engine::Ref<engine::Button> PauseButton;

    bool IsPaused() const { return paused_; }

    void onEnable() override;
    void onDisable() override;
    void onUpdate() override;
    void onApplicationFocus(bool focus) override;
    void GameModelStateChangedEvent();

    // Bound in scene data: the pause button and the panel's three buttons.
    void Pause();
    void Resume();
    void Restart();
    void Home();

private:
    void hold(bool on);
    // Ends the pause and closes the panel, for all three ways out.
    void leave();
    bool inRun() const { return currentState() == Models::GameState::Game; }
    bool paused_ = false;
    bool beginAfterLoad_ = false;
    float timeScaleBefore_ = 1;
    engine::Subscriptions following_;
};

} // namespace Views
