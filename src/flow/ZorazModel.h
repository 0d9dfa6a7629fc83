#pragma once
// Base of every model that keeps state between runs. A model is a data asset; its file in the
// storage folder is named after the asset ("GameModel" -> GameModel.save) and holds the members
// marked with SaveMeAttribute (see SaveMeEx).
#include <string>

#include "platform/assets/asset.h"
#include "platform/reflect/registry.h"

namespace Kernel {

class ZorazModel : public engine::Asset {
    ENGINE_REFLECT(ZorazModel)
public:
    // Shown read-only to designers; neither saved nor read by the game.
    std::string Id;

    // Puts saved and run-time members back to their start values; loading calls it first.
    virtual void Reset() {}

    // Designer helpers, not used by the game itself.
    // A new random identifier: 32 lower-case hex digits grouped 8-4-4-4-12.
    void GenerateIdButton();
    void ResetButton() { Reset(); }
    void SaveToFile();
    void LoadFromFile();
};

} // namespace Kernel
