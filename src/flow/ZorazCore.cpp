#include "flow/ZorazCore.h"

#include "flow/ZorazController.h"

#include "platform/core/log.h"
#include "platform/core/world.h"

bool ZorazCore::autoSaveSubscribed = false;

void ZorazCore::onCreate() {
    world().timeSettings().targetFrameRate = TargetFrameRate;
    engine::Haptics::initialize();
}

engine::AudioSource* ZorazCore::source() {
    engine::AudioSource* s = getComponent<engine::AudioSource>();
    if (!s && !warnedNoSource_) {
        // An instance created on first access has no source; the boot scene must provide one.
        warnedNoSource_ = true;
        engine::logf(engine::LogLevel::Warning, "ZorazCore on '", object().name(),
                     "' has no AudioSource: clicks and sounds are silent");
    }
    return s;
}

void ZorazCore::Vibrate(HapticTypes type) { engine::Haptics::play(type); }

void ZorazCore::Click(bool vibrate, HapticTypes vibrationType) {
    if (ZorazCore* core = Instance())
        if (engine::AudioSource* s = core->source()) s->Play();
    if (vibrate) Vibrate(vibrationType);
}

void ZorazCore::Play(engine::AudioClip* clip, float delay) {
    ZorazCore* core = Instance();
    if (!core) return;
    if (delay > 0) {
        core->startRoutine(core->playWithDelay(clip, delay));
        return;
    }
    if (engine::AudioSource* s = core->source()) s->PlayOneShot(clip);
}

engine::Routine ZorazCore::playWithDelay(engine::AudioClip* clip, float delay) {
    co_await engine::WaitSeconds{delay};
    if (engine::AudioSource* s = source()) s->PlayOneShot(clip);
}

void ZorazCore::reflect(engine::TypeBuilder<ZorazCore>& t) {
    t.field("Debug", &ZorazCore::Debug).mark("Assert", false);
    t.field("AutoSave", &ZorazCore::AutoSave);
    t.field("TargetFrameRate", &ZorazCore::TargetFrameRate);
}

void ZorazController::reflect(engine::TypeBuilder<ZorazController>&) {}
