#pragma once
// The settings panel of the start menu: sound, vibration and the consent answer, each a switch
// that applies and saves at once. The gear button that opens it is there only in the start
// menu; any change of the game state closes the panel.
#include "flow/PlayerSettings.h"
#include "platform/core/subscriptions.h"
#include "platform/ui/Button.h"
#include "screens/ZorazView.h"

namespace Views {

class SettingsView : public Kernel::ZorazView {
    ENGINE_REFLECT(SettingsView)
public:
    engine::Ref<engine::Button> OpenButton;
    // Each switch is a button whose image is the track, with a child "Knob" that sits left
    // (off) or right (on) and a child "Text" that reads ON or OFF.
    engine::Ref<engine::Button> SoundSwitch;
    engine::Ref<engine::Button> HapticsSwitch;
    engine::Ref<engine::Button> ConsentSwitch;

    void onEnable() override;
    void onDisable() override;
    void GameModelStateChangedEvent();

    // Bound in scene data: the gear, the close button and the three switches.
    void Open();
    void Close();
    void ToggleSound();
    void ToggleHaptics();
    void ToggleConsent();

protected:
    void OnShow() override;
    void OnHide() override;

private:
    Kernel::PlayerSettings* settings();
    void refresh();
    engine::Subscriptions following_;
};

} // namespace Views
