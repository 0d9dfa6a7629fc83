/*
 * Playing a pattern writes its name to the trace first, then calls the attached output; one name
 * table serves both trace and type registry.
 */
#include "platform/haptics/haptics.h"

#include "platform/core/trace.h"
#include "platform/reflect/registry.h"

namespace engine {
namespace {
bool g_initialized = false;
Haptics::Output& output() {
    static Haptics::Output o;
    return o;
}
// Indexed by HapticTypes value, so the order must match the enum; the 7 in name() and
// registerHapticsTypes() is this table's length.
constexpr const char* kNames[] = {"Selection", "Success", "Warning", "Failure", "LightImpact", "MediumImpact",
                                  "HeavyImpact"};
} // namespace

void Haptics::initialize() { g_initialized = true; }
bool Haptics::initialized() { return g_initialized; }

const char* Haptics::name(HapticTypes type) {
    int i = static_cast<int>(type);
    return i >= 0 && i < 7 ? kNames[i] : "Unknown";
}

void Haptics::play(HapticTypes type) {
    Trace::record("haptic").add("type", name(type));
    // Calling an empty std::function throws, so with no output attached only the trace entry is
    // made.
    if (output()) output()(type);
}

void Haptics::setOutput(Output out) { output() = std::move(out); }

void registerHapticsTypes() {
    std::vector<std::pair<std::string, int64_t>> values;
    for (int i = 0; i < 7; ++i) values.emplace_back(kNames[i], i);
    Registry::instance().addEnum<HapticTypes>("HapticTypes", std::move(values));
}

} // namespace engine
