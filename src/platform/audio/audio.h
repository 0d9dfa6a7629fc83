#pragma once
// Sound: clips (data assets naming a sound file) and sources that play them. Playing is
// recorded in the run trace; a front-end with a sound device attaches an output to hear it.
#include <functional>
#include <string>

#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace engine {

class AudioClip : public Asset {
    ENGINE_REFLECT(AudioClip)
public:
    // Sound file, relative to the data folder.
    std::string file;
};

class AudioSource : public Component {
    ENGINE_REFLECT(AudioSource)
    ENGINE_COMPONENT_KIND(AudioSource, kKindAudioSource)
public:
    AssetRef<AudioClip> clip;
    float volume = 1;

    // Starts the source's own clip from the beginning (stopping its previous start).
    void Play();
    // Plays `c` once on top of whatever the source is playing.
    void PlayOneShot(AudioClip* c);

    // Where sounds go besides the trace: (clip, volume, oneShot). One output at a time.
    using Output = std::function<void(const AudioClip&, float, bool)>;
    static void setOutput(Output out);
};

void registerAudioTypes();

} // namespace engine
