/*
 * Gives the windowed front-ends their clip sounds and focus handling. Three sample buffers are
 * synthesised once at construction, then picked by fragments of a clip's asset name, while a focus
 * change sets time scale, mute and the world's notification together.
 */
#include "app/front_end.h"

#include <string>

// Only front-ends with sound build this (the headless-only build has no sound layer).
#if defined(ZORAZ_HAVE_DESKTOP) || defined(ZORAZ_WEB)

namespace app {

ClipSounds::ClipSounds()
    : click_(engine::DesktopAudio::makeClick(kRate)),
      chime_(engine::DesktopAudio::makeChime(kRate)),
      whoosh_(engine::DesktopAudio::makeWhoosh(kRate)) {}

const std::vector<int16_t>& ClipSounds::samplesFor(const engine::AudioClip& clip) const {
    const std::string& n = clip.assetName;
    auto has = [&n](const char* w) { return n.find(w) != std::string::npos; };
    // Leaving out the first letter matches both "Click" and "click". Tested first, so "coin_click"
    // clicks rather than chimes.
    if (has("lick")) return click_;
    if (has("win") || has("chime") || has("unlock") || has("coin")) return chime_;
    return whoosh_;
}

void applyFocus(engine::World& world, engine::DesktopAudio& audio, bool focused) {
    world.timeSettings().timeScale = focused ? 1.0f : 0.0f;
    audio.setMuted(!focused);
    world.notifyFocus(focused);
}

} // namespace app

#endif
