#pragma once
// Tuning of the game flow (not saved).
#include <cstdint>

#include "platform/assets/asset.h"
#include "platform/reflect/registry.h"

namespace Models {

class GlobalsModel : public engine::Asset {
    ENGINE_REFLECT(GlobalsModel)
public:
    // Multiplier offered on the victory screen for watching a rewarded advertisement.
    int32_t WinMul = 3;
    // Whether interstitial advertisements may be shown between levels.
    bool InterstitialEnabled = false;
};

} // namespace Models
