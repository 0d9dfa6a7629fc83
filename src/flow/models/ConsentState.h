#pragma once
#include <cstdint>

namespace Models {

// The player's answer to the question whether the game may collect analytics and choose
// advertisements from their data.
enum class ConsentState : int32_t {
    Unknown = 0,  // not asked yet
    Granted = 1,
    Denied = 2,
};

// Registers the names used in model files and scenarios.
void registerConsentStateNames();

} // namespace Models
