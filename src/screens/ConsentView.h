#pragma once
// The consent question, asked once on the first launch before any analytics event goes out
// and before any advertisement is asked for: accept or decline, with one line saying what for.
// It covers the whole screen until the player answers; the answer can be changed later in the
// settings panel.
#include "flow/PlayerSettings.h"
#include "platform/core/subscriptions.h"
#include "screens/ZorazView.h"

namespace Views {

class ConsentView : public Kernel::ZorazView {
    ENGINE_REFLECT(ConsentView)
public:
    // Shows the question when the run has no answer yet, and again on every change of the
    // game state while there is none.
    void onStart() override;
    void onEnable() override;
    void onDisable() override;
    void GameModelStateChangedEvent();

    // Bound in scene data.
    void Accept();
    void Decline();

private:
    void answer(bool granted);
    bool unanswered();
    engine::Subscriptions following_;
};

} // namespace Views
