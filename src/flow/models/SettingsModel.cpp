/*
 * Defines what a fresh install starts with and which of the player's choices are saved; a new
 * setting needs a line in both Reset and reflect.
 */
#include "flow/models/SettingsModel.h"

#include "flow/SaveMeAttribute.h"

namespace Models {

void registerConsentStateNames() {
    // These numbers must stay equal to the enumerators of ConsentState, which are written out
    // separately.
    engine::Registry::instance().addEnum<ConsentState>("ConsentState",
                                                       {{"Unknown", 0}, {"Granted", 1}, {"Denied", 2}});
}

void SettingsModel::Reset() {
    SoundOff = false;
    HapticsOff = false;
    Consent = ConsentState::Unknown;
}

void SettingsModel::reflect(engine::TypeBuilder<SettingsModel>& t) {
    using Kernel::SaveMeAttribute;
    t.fullName("Models.SettingsModel");
    t.base<Kernel::ZorazModel>();
    t.field("SoundOff", &SettingsModel::SoundOff).mark(SaveMeAttribute::kMarker);
    t.field("HapticsOff", &SettingsModel::HapticsOff).mark(SaveMeAttribute::kMarker);
    t.field("Consent", &SettingsModel::Consent).mark(SaveMeAttribute::kMarker);
}

} // namespace Models
