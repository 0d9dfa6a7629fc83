/*
 * Turns play requests into a "sound" trace record and, when an output is set, a call to it. Both
 * play methods go through emit, which tells the output by a flag whether the sound is a one-shot.
 * The output is shared by all sources.
 */
#include "platform/audio/audio.h"

#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"

namespace engine {
namespace {
AudioSource::Output& output() {
    // Built on first use, so setOutput works even during static initialisation.
    static AudioSource::Output o;
    return o;
}
void emit(const AudioClip& c, float volume, bool oneShot) {
    Trace::record("sound").add("clip", c.assetName);
    // An empty output is skipped; the trace record is made either way.
    if (output()) output()(c, volume, oneShot);
}
} // namespace

void AudioSource::setOutput(Output out) { output() = std::move(out); }

void AudioSource::Play() {
    if (!clip) {
        logf(LogLevel::Warning, "AudioSource on '", object().name(), "' has no clip to play");
        return;
    }
    emit(*clip, volume, false);
}

void AudioSource::PlayOneShot(AudioClip* c) {
    // A null clip is ignored without the warning Play logs.
    if (!c) return;
    emit(*c, volume, true);
}

void AudioClip::reflect(TypeBuilder<AudioClip>& t) { t.field("file", &AudioClip::file); }

void AudioSource::reflect(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.method("Play", &AudioSource::Play);
}

void registerAudioTypes() {
    Registry::instance().add<AudioClip>();
    Registry::instance().add<AudioSource>();
}

} // namespace engine
