#pragma once
// Core services: sets the frame rate at start, and offers click feedback (the click sound,
// then a haptic pattern), vibration and sound playback to the screens. The boot scene holds
// it together with the audio source that carries the click sound.
#include <cstdint>
#include <string>

#include "flow/HapticTypes.h"
#include "flow/Singleton.h"
#include "platform/audio/audio.h"
#include "platform/core/routine.h"

class ZorazCore : public Singleton<ZorazCore> {
    ENGINE_REFLECT(ZorazCore)
public:
    static bool autoSaveSubscribed;  // not read by any operation
    bool Debug = true;               // must be false in a release
    bool AutoSave = true;            // not read by any operation
    int32_t TargetFrameRate = 60;

    void onCreate() override;
    void onUpdate() override;

    // Developer console: how fast game time runs (1 normal, 0 paused), and the measured frame
    // rate as a label ("FPS 60.0", over the last half second of real time).
    float GetTimeScale() const;
    void SetTimeScale(float scale);
    std::string FramesPerSecond_Cmd() const;

    static void Vibrate(HapticTypes type);
    static void Click(bool vibrate = true, HapticTypes vibrationType = HapticTypes::Success);
    // Plays `clip` once on the instance's audio source, after `delay` seconds of game time
    // when delay > 0 (a negative delay counts as none).
    static void Play(engine::AudioClip* clip, float delay = 0);

private:
    engine::Routine playWithDelay(engine::AudioClip* clip, float delay);
    engine::AudioSource* source();
    bool warnedNoSource_ = false;
    // Frame-rate measurement: frames and real seconds since the last reading.
    int fpsFrames_ = 0;
    double fpsSeconds_ = 0;
    double fps_ = 0;
};
