/*
 * Synthesises three short effects as 16-bit samples and plays sample arrays through OpenAL. Each
 * sound that starts gets its own source and buffer, kept as a voice in voices_; finished voices
 * are freed when playPcm or playingCount next runs, or in close. A non-null context_ marks the
 * device as open, and the playback calls test it first. In a build without OpenAL, open fails and
 * playback does nothing, but the synthesis still works.
 */
#include "platform/desktop/desktop_audio.h"

#include <algorithm>
#include <cmath>

#include "platform/core/log.h"

#ifdef ZORAZ_HAVE_OPENAL
#include <AL/al.h>
#include <AL/alc.h>
#endif

namespace engine {

namespace {
constexpr double kPi = 3.14159265358979323846;
constexpr size_t kMaxVoices = 24;

// The clamp comes first because casting a double outside the int16_t range is undefined; 1.0 gives
// 32767 and -1.0 gives -32767.
int16_t toSample(double v) { return static_cast<int16_t>(std::clamp(v, -1.0, 1.0) * 32767.0); }
} // namespace

std::vector<int16_t> DesktopAudio::makeClick(int rate) {
    // 25 ms: a falling 1.8 kHz blip with a fast decay.
    size_t n = static_cast<size_t>(rate * 0.025);
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        // The phase is f * t, so the pitch heard follows its slope, 1800 - 24000 * t: it falls
        // from 1800 Hz to about 1200 Hz at 25 ms.
        double f = 1800.0 - 12000.0 * t;
        s[i] = toSample(0.6 * std::exp(-t * 180.0) * std::sin(2 * kPi * f * t));
    }
    return s;
}

std::vector<int16_t> DesktopAudio::makeChime(int rate) {
    // 0.35 s: two bell-like partials (E6 and B6) with a slow decay.
    size_t n = static_cast<size_t>(rate * 0.35);
    std::vector<int16_t> s(n);
    for (size_t i = 0; i < n; ++i) {
        double t = static_cast<double>(i) / rate;
        // The ramp reaches 1 after 2.5 ms, which avoids a click at the start. The partials add up
        // to at most 0.65, so toSample never clips them.
        double env = std::min(1.0, t * 400.0) * std::exp(-t * 9.0);
        s[i] = toSample(env * (0.4 * std::sin(2 * kPi * 1318.5 * t) + 0.25 * std::sin(2 * kPi * 1975.5 * t)));
    }
    return s;
}

std::vector<int16_t> DesktopAudio::makeWhoosh(int rate) {
    // 0.3 s of low-passed noise swelling and fading. The noise has its own fixed seed so the
    // shared game generator is not disturbed.
    size_t n = static_cast<size_t>(rate * 0.3);
    std::vector<int16_t> s(n);
    // Must not be zero, since xorshift can never leave zero.
    uint32_t x = 0x9E3779B9u;
    double lp = 0;
    for (size_t i = 0; i < n; ++i) {
        x ^= x << 13; x ^= x >> 17; x ^= x << 5;
        double white = (static_cast<double>(x) / 4294967295.0) * 2.0 - 1.0;
        // Each step moves lp 8% of the way towards the new noise value, which smooths out the fast
        // changes heard as hiss.
        lp += 0.08 * (white - lp);
        double t = static_cast<double>(i) / static_cast<double>(n);
        s[i] = toSample(1.6 * lp * std::sin(kPi * t));
    }
    return s;
}

#ifdef ZORAZ_HAVE_OPENAL

DesktopAudio::~DesktopAudio() { close(); }

bool DesktopAudio::open() {
    if (context_) return true;
    ALCdevice* dev = alcOpenDevice(nullptr);
    if (!dev) {
        Log::warning("audio: no sound device; playing without sound");
        return false;
    }
    ALCcontext* ctx = alcCreateContext(dev, nullptr);
    if (!ctx || !alcMakeContextCurrent(ctx)) {
        Log::warning("audio: cannot start OpenAL on the sound device; playing without sound");
        if (ctx) alcDestroyContext(ctx);
        alcCloseDevice(dev);
        return false;
    }
    // Stored only once both steps worked, so after a failure context_ stays null and open can be
    // tried again.
    device_ = dev;
    context_ = ctx;
    alListenerf(AL_GAIN, muted_ ? 0.0f : 1.0f);
    return true;
}

void DesktopAudio::close() {
    if (!context_) return;
    for (Voice& v : voices_) {
        // Sources go before their buffers, since OpenAL refuses to delete a buffer still attached
        // to a source. Both need the context, so it is destroyed last.
        alSourceStop(v.source);
        alDeleteSources(1, &v.source);
        alDeleteBuffers(1, &v.buffer);
    }
    voices_.clear();
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
    context_ = device_ = nullptr;
}

void DesktopAudio::reclaimFinished() {
    std::erase_if(voices_, [](Voice& v) {
        ALint state = 0;
        alGetSourcei(v.source, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return false;
        alDeleteSources(1, &v.source);
        alDeleteBuffers(1, &v.buffer);
        return true;
    });
}

void DesktopAudio::playPcm(const std::vector<int16_t>& samples, int rate) {
    if (!context_ || samples.empty() || rate <= 0) return;
    reclaimFinished();
    if (voices_.size() >= kMaxVoices) return;  // a burst of sounds: drop the newest
    Voice v;
    alGenBuffers(1, &v.buffer);
    alBufferData(v.buffer, AL_FORMAT_MONO16, samples.data(), static_cast<ALsizei>(samples.size() * sizeof(int16_t)), rate);
    alGenSources(1, &v.source);
    alSourcei(v.source, AL_BUFFER, static_cast<ALint>(v.buffer));
    alSourcePlay(v.source);
    // One check covers the calls above, as OpenAL keeps the first error until it is read.
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &v.source);
        alDeleteBuffers(1, &v.buffer);
        return;
    }
    voices_.push_back(v);
}

// The gain is set on the listener, so muted voices run on and still count as playing. A value set
// before open is applied there.
void DesktopAudio::setMuted(bool muted) {
    muted_ = muted;
    if (context_) alListenerf(AL_GAIN, muted ? 0.0f : 1.0f);
}

int DesktopAudio::playingCount() {
    if (!context_) return 0;
    reclaimFinished();
    return static_cast<int>(voices_.size());
}

#else  // no OpenAL in this build

DesktopAudio::~DesktopAudio() = default;
bool DesktopAudio::open() {
    Log::warning("audio: this build has no OpenAL; playing without sound");
    return false;
}
void DesktopAudio::close() {}
void DesktopAudio::reclaimFinished() {}
void DesktopAudio::playPcm(const std::vector<int16_t>&, int) {}
void DesktopAudio::setMuted(bool muted) { muted_ = muted; }
int DesktopAudio::playingCount() { return 0; }

#endif

} // namespace engine
