#pragma once
// What the windowed front-ends (desktop and browser) do alike: the sounds they play for the
// game's clips, and how they take a focus change.
#include <cstdint>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/desktop/desktop_audio.h"

namespace app {

// The sounds are made in code: a click for buttons, a chime for rewards, a soft whoosh otherwise.
class ClipSounds {
public:
    ClipSounds();
    const std::vector<int16_t>& samplesFor(const engine::AudioClip& clip) const;
    static constexpr int kRate = 44100;

private:
    std::vector<int16_t> click_, chime_, whoosh_;
};

// Losing focus pauses the game and mutes the sound, as on a phone; gaining it undoes both.
void applyFocus(engine::World& world, engine::DesktopAudio& audio, bool focused);

} // namespace app
