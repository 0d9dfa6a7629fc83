#pragma once
// Desktop sound through OpenAL: one-shot playback of 16-bit mono PCM, a mute switch, and a
// few short sounds made in code for builds that ship no sound files. Without OpenAL (or
// without an audio device) every call is a quiet no-op and open() says so.
#include <cstdint>
#include <vector>

namespace engine {

class DesktopAudio {
public:
    DesktopAudio() = default;
    ~DesktopAudio();
    DesktopAudio(const DesktopAudio&) = delete;
    DesktopAudio& operator=(const DesktopAudio&) = delete;

    // Opens the default device. False (logged once) when there is no sound.
    bool open();
    void close();
    bool isOpen() const { return context_ != nullptr; }

    // Plays mono samples once at `rate` Hz; overlapping calls mix. Finished voices are
    // recycled on later calls.
    void playPcm(const std::vector<int16_t>& samples, int rate);
    void setMuted(bool muted);
    bool muted() const { return muted_; }
    // Voices still playing.
    int playingCount();

    // Sounds made in code: a UI click, a bright chime (rewards) and a soft whoosh (slides).
    static std::vector<int16_t> makeClick(int rate = 44100);
    static std::vector<int16_t> makeChime(int rate = 44100);
    static std::vector<int16_t> makeWhoosh(int rate = 44100);

private:
    void reclaimFinished();
    void* device_ = nullptr;
    void* context_ = nullptr;
    struct Voice { unsigned source = 0, buffer = 0; };
    std::vector<Voice> voices_;
    bool muted_ = false;
};

} // namespace engine
