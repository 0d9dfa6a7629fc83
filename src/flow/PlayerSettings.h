#pragma once
// The player's settings as the game applies them: sound and vibration on or off (ZorazCore
// reads them on every click, sound and vibration) and the answer to the consent question
// (analytics and advertising read it). Each change is saved at once in the settings model's
// file and takes effect from the next sound, vibration, event or ad request.
//
// Headless runs and tests may decide the consent for the whole run (setConsentMode) without
// writing it: the saved answer is used only in Ask mode, and an answer the player gives in the
// run replaces the run's decision.
#include <string_view>

#include "flow/models/SettingsModel.h"
#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/reflect/registry.h"

namespace engine {
class World;
}

namespace Kernel {

class PlayerSettings : public engine::Component {
    ENGINE_REFLECT(PlayerSettings)
public:
    engine::AssetRef<Models::SettingsModel> Model;

    // Raised after the consent answer changed.
    engine::Event<> ConsentChangedEvent;

    // Loaded before the components that ask it (analytics sends its launch event on creation).
    int executionPriority() const override { return -900; }
    void onCreate() override;

    bool SoundOn() const;
    bool HapticsOn() const;
    void SetSoundOn(bool on);
    void SetHapticsOn(bool on);

    // The answer in effect for this run.
    Models::ConsentState Consent() const;
    bool ConsentGranted() const { return Consent() == Models::ConsentState::Granted; }
    // The player's answer: saved, in effect at once, ConsentChangedEvent raised.
    void SetConsent(bool granted);

    // Where the consent of a run comes from. Granted (the default) and Denied decide it for
    // the run; Ask uses the saved answer and has the game ask when there is none.
    enum class ConsentMode { Ask, Granted, Denied };
    static void setConsentMode(ConsentMode mode);
    static ConsentMode consentMode();
    // "ask", "granted", "denied"; false for anything else.
    static bool parseConsentMode(std::string_view text, ConsentMode& out);

    // The settings of the running world (null when it has none: everything on, consent as
    // the run's mode says).
    static PlayerSettings* find(engine::World& world);
    // Whether a sound may play now: sound is on and the game is not paused (time scale 0).
    static bool soundAllowed();
    static bool hapticsAllowed();

private:
    Models::SettingsModel* model();
    const Models::SettingsModel* model() const;
    void save();
    Models::SettingsModel fallback_;  // no model asset set: choices last for this run
    // The run's decision while the player has not answered in this run.
    bool runDecides_ = true;
};

} // namespace Kernel
