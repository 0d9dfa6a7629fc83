#pragma once
// Haptic feedback patterns. Every pattern played is recorded in the run trace; a front-end
// on a device with a vibration motor attaches an output.
#include <functional>

namespace engine {

enum class HapticTypes {
    Selection = 0,
    Success = 1,
    Warning = 2,
    Failure = 3,
    LightImpact = 4,
    MediumImpact = 5,
    HeavyImpact = 6,
};

class Haptics {
public:
    // Start-up step of the device layer (prepares the patterns); safe to call more than once.
    static void initialize();
    static bool initialized();
    static void play(HapticTypes type);
    static const char* name(HapticTypes type);

    using Output = std::function<void(HapticTypes)>;
    static void setOutput(Output out);
};

// Registers the pattern names with the type registry.
void registerHapticsTypes();

} // namespace engine
