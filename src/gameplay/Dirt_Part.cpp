/*
 * Reacts to the player entering a piece of dirt. The touch is noted first; if the bubble cloud
 * found at start is able to clean, the cleaning is recorded, its effects are spawned and EndDelay
 * shrinks the piece and switches it off.
 */
#include "gameplay/Dirt_Part.h"

#include "effects/BurstFx.h"
#include "gameplay/Bubbles.h"
#include "gameplay/Player.h"
#include "gameplay/TrackPopups.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/physics/Collider.h"

using engine::Vec3;

void Dirt_Part::onStart() { _bubbles.reset(world().findFirst<Bubbles>()); }

void Dirt_Part::onTriggerEnter(engine::Collider& other) {
    if (!other.object().hasTag("Player")) return;
    _touched = true;
    if (_isEnd) return;
    // Without a bubble cloud nothing can clean.
    Bubbles* cloud = _bubbles.get();
    // Leaves _isEnd clear, so a later entry with a working cloud can still clean this piece.
    if (!cloud || !cloud->IsFoamsAlive) return;
    engine::Trace::record("dirt").add("name", object().name());
    if (TrackPopups* popups = world().findFirst<TrackPopups>()) popups->DirtCleaned(object());
    BurstFx::SpawnAt(world(), CleanFx, transform().position());
    startRoutine(EndDelay());
}

engine::Routine Dirt_Part::EndDelay() {
    _isEnd = true;
    // Every step scales this starting size, so the shrinking is even: half size after 0.25
    // seconds. Scaling the current size would compound.
    const Vec3 s = transform().localScale();
    float t = 1;
    do {
        t -= 2.0f * world().time().frameTime;
        transform().setLocalScale(t * s);
        co_await engine::NextFrame{};
    } while (t > 0);
    object().setActive(false);
}

void Dirt_Part::reflect(engine::TypeBuilder<Dirt_Part>& t) {
    t.field("CleanFx", &Dirt_Part::CleanFx);
    t.property("IsCleaning", &Dirt_Part::IsCleaning);
    t.property("WasTouched", &Dirt_Part::WasTouched);
}
