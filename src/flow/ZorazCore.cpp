/*
 * Plays clicks, clips and vibrations as far as the player's settings allow, measures the frame
 * rate and exposes the world's time scale. Click and Play reach the component through Instance,
 * which may create it on the spot; such an instance has no AudioSource, so sounds are skipped
 * after one warning. A delayed clip waits in a routine on that instance and is checked against the
 * settings when the wait ends.
 */
#include "flow/ZorazCore.h"

#include "flow/PlayerSettings.h"
#include "flow/ZorazController.h"

#include <cstdio>

#include "console/AssertAttribute.h"
#include "console/ConsoleCommand.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

bool ZorazCore::autoSaveSubscribed = false;

void ZorazCore::onCreate() {
    world().timeSettings().targetFrameRate = TargetFrameRate;
    engine::Haptics::initialize();
}

void ZorazCore::onUpdate() {
    ++fpsFrames_;
    fpsSeconds_ += world().time().realFrameTime;
    // Averages over at least half a second, then starts a new window: 31 frames in 0.52 s give
    // about 59.6.
    if (fpsSeconds_ >= 0.5) {
        fps_ = fpsFrames_ / fpsSeconds_;
        fpsFrames_ = 0;
        fpsSeconds_ = 0;
    }
}

float ZorazCore::GetTimeScale() const { return world().time().timeScale; }

// Any comparison with NaN is false, so NaN and -1 both become 0, which soundAllowed treats as a
// pause.
void ZorazCore::SetTimeScale(float scale) {
    // A negative or non-number scale would run time backwards or stop it for ever.
    world().timeSettings().timeScale = scale >= 0 ? scale : 0;
}

// Ten frames in the first 0.2 s read "FPS 50.0"; testing fpsSeconds_ first avoids dividing by zero
// before any time is counted.
std::string ZorazCore::FramesPerSecond_Cmd() const {
    char buf[32];
    // Before the first half second is measured, the frames so far.
    double fps = fps_ > 0 || fpsSeconds_ <= 0 ? fps_ : fpsFrames_ / fpsSeconds_;
    std::snprintf(buf, sizeof buf, "FPS %.1f", fps);
    return buf;
}

engine::AudioSource* ZorazCore::source() {
    engine::AudioSource* s = getComponent<engine::AudioSource>();
    // The flag keeps repeated clicks from flooding the log. Callers must still handle the null
    // result.
    if (!s && !warnedNoSource_) {
        // An instance created on first access has no source; the boot scene must provide one.
        warnedNoSource_ = true;
        engine::logf(engine::LogLevel::Warning, "ZorazCore on '", object().name(),
                     "' has no AudioSource: clicks and sounds are silent");
    }
    return s;
}

// The player's settings apply to every sound and vibration here, from the next one on.
void ZorazCore::Vibrate(HapticTypes type) {
    if (Kernel::PlayerSettings::hapticsAllowed()) engine::Haptics::play(type);
}

// Sound and vibration are decided separately, so a muted or paused game can still vibrate. The
// sound check comes first, so a muted click does not create the instance.
void ZorazCore::Click(bool vibrate, HapticTypes vibrationType) {
    if (Kernel::PlayerSettings::soundAllowed())
        if (ZorazCore* core = Instance())
            if (engine::AudioSource* s = core->source()) s->Play();
    if (vibrate) Vibrate(vibrationType);
}

void ZorazCore::Play(engine::AudioClip* clip, float delay) {
    ZorazCore* core = Instance();
    if (!core) return;
    // The settings are not checked on this path, since they may change during the wait. The
    // routine holds only the raw clip pointer, so the clip must outlive the delay.
    if (delay > 0) {
        core->startRoutine(core->playWithDelay(clip, delay));
        return;
    }
    if (!Kernel::PlayerSettings::soundAllowed()) return;
    if (engine::AudioSource* s = core->source()) s->PlayOneShot(clip);
}

engine::Routine ZorazCore::playWithDelay(engine::AudioClip* clip, float delay) {
    co_await engine::WaitSeconds{delay};
    // A clip requested with sound on stays silent if the player mutes or pauses before this point.
    if (!Kernel::PlayerSettings::soundAllowed()) co_return;
    if (engine::AudioSource* s = source()) s->PlayOneShot(clip);
}

void ZorazCore::reflect(engine::TypeBuilder<ZorazCore>& t) {
    using namespace Kernel::Console;
    t.field("Debug", &ZorazCore::Debug).mark(AssertAttribute(AssertionConditionType::False));
    t.field("AutoSave", &ZorazCore::AutoSave);
    t.field("TargetFrameRate", &ZorazCore::TargetFrameRate);
    // Bound to the setter, so a write through reflection is also held at zero or above.
    t.property("TimeScale", &ZorazCore::GetTimeScale, &ZorazCore::SetTimeScale).mark(ConsoleCommand("Time scale", 0.0f, 3.0f));
    t.method("FramesPerSecond_Cmd", &ZorazCore::FramesPerSecond_Cmd).mark(ConsoleCommand("Frames per second"));
}

void ZorazController::reflect(engine::TypeBuilder<ZorazController>&) {}
