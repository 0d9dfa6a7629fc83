/*
 * Runs a gate's effects from its first trigger entry. The entry records a trace, tells the popups,
 * spawns the burst and starts three routines that run side by side: one for speed, one for foam
 * and then modifiers, one for the fade. They share the Player reference, and the fade ends by
 * switching the gate's object off.
 */
#include "gameplay/Gate.h"

#include "effects/BurstFx.h"
#include "gameplay/Bubbles.h"
#include "gameplay/Player.h"
#include "gameplay/Player_Modifier.h"
#include "gameplay/TrackPopups.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshDrawer.h"

void Gate::onTriggerEnter(engine::Collider&) {
    if (_entered) return;
    _entered = true;
    engine::Trace::record("gate").add("name", object().name()).add("speed", Player ? Player->Speed : 0.0f);
    if (TrackPopups* popups = world().findFirst<TrackPopups>()) popups->GatePassed(*this);
    // Our own burst at the moment of entry, round the body where the player looks; the gate's
    // confetti (Effects) follows when the gate fades out.
    if (::Player* p = Player.get())
        BurstFx::SpawnAt(world(), EntryFx, p->transform().position() + engine::Vec3(0, 1.0f, 0.3f), &p->transform());
    startRoutine(SpeedChenger());
    startRoutine(ModifierDilayer());
    startRoutine(AlphaCheng());
}

engine::Routine Gate::SpeedChenger() {
    ::Player* player = Player.get();
    if (!player) {
        engine::logf(engine::LogLevel::Error, "Gate on ", object().path(), ": Player is not set; the speed stays");
        co_return;
    }
    player->GateIn();
    if (Bubbles* cloud = world().findFirst<Bubbles>()) cloud->GateIn();
    // Taken once, so the curve always scales the entry speed; scaling the current speed would
    // compound every frame.
    const float startSpeed = player->Speed;
    float t = 0;
    do {
        // Half of real time, so the curve's 0 to 1 takes about two seconds. The last step can land
        // slightly past 1.
        t += world().time().frameTime * 0.5f;
        // Fetched again each frame, because the player may be gone after a wait.
        if (::Player* p = Player.get()) p->Speed = startSpeed * Curve.Evaluate(t);
        co_await engine::NextFrame{};
    } while (t < 1);
}

engine::Routine Gate::ModifierDilayer() {
    const size_t n = SpownFoam_Points.size();
    for (size_t i = 0; i < n; ++i) {
        if (::Player* p = Player.get()) p->SpawnFoam(SpownFoam_Points[i].get());
        // Two frames between points spread the spawning out: the third point gets its foam four
        // frames after the first.
        co_await engine::NextFrame{};
        co_await engine::NextFrame{};
    }
    ::Player* p = Player.get();
    // Without a player the modifiers stay where they are and never start moving.
    if (!p) co_return;
    for (auto& ref : ModifiersToPlayer) {
        Player_Modifier* m = ref.get();
        if (!m) continue;
        // Reparented first, keeping the world pose, so the move starts with the player as parent.
        m->transform().setParent(&p->transform(), true);
        m->StartMove();
    }
}

engine::Routine Gate::AlphaCheng() {
    co_await engine::WaitSeconds{1.5};
    for (auto& e : Effects)
        if (engine::SceneObject* o = e.get()) o->setActive(true);
    // Held as references, since a renderer can be destroyed while the fade runs; the loop skips
    // those.
    std::vector<engine::Ref<engine::MeshDrawer>> renderers;
    for (engine::MeshDrawer* r : getComponentsInChildren<engine::MeshDrawer>()) {
        // Each renderer fades its own instance of the transparent material.
        if (AlphaMaterial) r->setSharedMaterial(AlphaMaterial.get());
        r->material();
        renderers.emplace_back(r);
    }
    float t = 1;
    do {
        // The fade takes about 0.67 seconds, so with the wait before it the gate goes about 2.17
        // seconds after entry, just after the speed change ends.
        t -= 1.5f * world().time().frameTime;
        for (auto& ref : renderers) {
            engine::MeshDrawer* r = ref.get();
            if (!r) continue;
            engine::Material* m = r->material();
            engine::Color c = m->GetColor("_Color");
            c.a = t;
            m->SetColor("_Color", c);
        }
        co_await engine::NextFrame{};
    } while (t > 0);
    object().setActive(false);
}

void Gate::reflect(engine::TypeBuilder<Gate>& t) {
    t.field("AlphaMaterial", &Gate::AlphaMaterial);
    t.field("Effects", &Gate::Effects);
    t.field("SpownFoam_Points", &Gate::SpownFoam_Points);
    t.field("Player", &Gate::Player);
    t.field("ModifiersToPlayer", &Gate::ModifiersToPlayer);
    t.field("Curve", &Gate::Curve);
    t.field("EntryFx", &Gate::EntryFx);
    t.property("IsEntered", &Gate::IsEntered);
}
