/*
 * Applies the player's sound, haptics and consent choices and answers queries about them,
 * including from code that holds no component. Setters change the settings model and save it at
 * once, and getters read that same model, so the next query sees the change. Consent has two
 * sources, a run-wide mode kept in the engine services and the saved answer, and onCreate settles
 * which one leads. A component created under Ask ignores a mode set later, so setConsentMode
 * belongs before creation.
 */
#include "flow/PlayerSettings.h"

#include "flow/SaveMeEx.h"
#include "platform/core/log.h"
#include "platform/core/services.h"
#include "platform/core/world.h"

namespace Kernel {

using Models::ConsentState;

namespace {
// The run's consent mode, kept with the run's other state.
struct ConsentModeState {
    PlayerSettings::ConsentMode mode = PlayerSettings::ConsentMode::Granted;
};
PlayerSettings::ConsentMode& runMode() { return engine::Services::current().get<ConsentModeState>().mode; }
} // namespace

void PlayerSettings::setConsentMode(ConsentMode mode) { runMode() = mode; }
PlayerSettings::ConsentMode PlayerSettings::consentMode() { return runMode(); }

bool PlayerSettings::parseConsentMode(std::string_view text, ConsentMode& out) {
    // The match is exact and case-sensitive: "Ask" returns false and leaves out as it was.
    if (text == "ask") out = ConsentMode::Ask;
    else if (text == "granted") out = ConsentMode::Granted;
    else if (text == "denied") out = ConsentMode::Denied;
    else return false;
    return true;
}

// Callers dereference the result without a check, because an unset asset yields the member record
// instead.
Models::SettingsModel* PlayerSettings::model() { return Model ? Model.get() : &fallback_; }
const Models::SettingsModel* PlayerSettings::model() const { return Model ? Model.get() : &fallback_; }

void PlayerSettings::onCreate() {
    // LoadMe resets the model before it reads, so earlier values are gone even when no file
    // exists, and after a failed read the reset values stand.
    if (Model) SaveMeEx::LoadMe(*Model);
    else engine::logf(engine::LogLevel::Error, "PlayerSettings on '", object().path(),
                      "': no model is set (Model); settings are kept for this run only");
    runDecides_ = runMode() != ConsentMode::Ask;
}

void PlayerSettings::save() {
    if (Model) SaveMeEx::SaveMe(*Model);
}

bool PlayerSettings::SoundOn() const { return !model()->SoundOff; }
bool PlayerSettings::HapticsOn() const { return !model()->HapticsOff; }

void PlayerSettings::SetSoundOn(bool on) {
    model()->SoundOff = !on;
    save();
}

void PlayerSettings::SetHapticsOn(bool on) {
    model()->HapticsOff = !on;
    save();
}

ConsentState PlayerSettings::Consent() const {
    if (runDecides_) {
        if (runMode() == ConsentMode::Granted) return ConsentState::Granted;
        if (runMode() == ConsentMode::Denied) return ConsentState::Denied;
    }
    // Also reached when the mode became Ask after creation: runDecides_ is still true, but neither
    // case above matches.
    return model()->Consent;
}

void PlayerSettings::SetConsent(bool granted) {
    model()->Consent = granted ? ConsentState::Granted : ConsentState::Denied;
    // Without this, a run started as Denied would still report Denied after the player agreed. It
    // comes before the event so that listeners calling Consent() get the new answer.
    runDecides_ = false;
    save();
    ConsentChangedEvent.raise();
}

PlayerSettings* PlayerSettings::find(engine::World& world) { return world.findFirst<PlayerSettings>(); }

bool PlayerSettings::soundAllowed() {
    engine::World* w = engine::World::current();
    if (!w) return true;
    // A pause silences sound whatever the setting says; hapticsAllowed has no such test, so
    // vibration still works while paused.
    if (w->time().timeScale <= 0) return false;
    PlayerSettings* s = find(*w);
    return !s || s->SoundOn();
}

bool PlayerSettings::hapticsAllowed() {
    engine::World* w = engine::World::current();
    PlayerSettings* s = w ? find(*w) : nullptr;
    return !s || s->HapticsOn();
}

void PlayerSettings::reflect(engine::TypeBuilder<PlayerSettings>& t) {
    t.fullName("Kernel.PlayerSettings");
    t.field("Model", &PlayerSettings::Model);
    t.property("SoundOn", &PlayerSettings::SoundOn);
    t.property("HapticsOn", &PlayerSettings::HapticsOn);
    t.property("ConsentGranted", &PlayerSettings::ConsentGranted);
    t.method("SetSoundOn", &PlayerSettings::SetSoundOn);
    t.method("SetHapticsOn", &PlayerSettings::SetHapticsOn);
    t.method("SetConsent", &PlayerSettings::SetConsent);
}

} // namespace Kernel
