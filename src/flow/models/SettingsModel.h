#pragma once
// The player's own choices: sound, vibration and the consent answer. Saved in a model file of
// its own; every member is phrased so that its default (false, Unknown) is what a fresh
// install has, so a player who changed nothing has an empty file.
#include "flow/ZorazModel.h"
#include "flow/models/ConsentState.h"

namespace Models {

class SettingsModel : public Kernel::ZorazModel {
    ENGINE_REFLECT(SettingsModel)
public:
    bool SoundOff = false;
    bool HapticsOff = false;
    ConsentState Consent = ConsentState::Unknown;

    void Reset() override;
};

} // namespace Models
