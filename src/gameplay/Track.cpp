// The things along the track that react to the body: dirt, gates, modifiers, the cut trigger
// and the finish line.
#include "gameplay/Bubbles.h"
#include "gameplay/Dirt_Part.h"
#include "gameplay/Finish.h"
#include "gameplay/Gate.h"
#include "gameplay/Gate_Trigger.h"
#include "gameplay/Player.h"
#include "gameplay/Player_Modifier.h"
#include "levels/LevelController.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/physics/Collider.h"
#include "platform/render/MeshDrawer.h"
#include "screens/ZorazProgressBar.h"

using engine::Vec3;

// ---- Dirt_Part -------------------------------------------------------------------------------

void Dirt_Part::onStart() { _bubbles.reset(world().findFirst<Bubbles>()); }

void Dirt_Part::onTriggerEnter(engine::Collider& other) {
    // A contact without living foam leaves _isEnd unset, so the same dirt can still be cleaned by
    // a later entry.
    if (_isEnd || !other.object().hasTag("Player")) return;
    // Without a bubble cloud nothing can clean.
    Bubbles* cloud = _bubbles.get();
    if (!cloud || !cloud->IsFoamsAlive) return;
    engine::Trace::record("dirt").add("name", object().name());
    startRoutine(EndDelay());
}

// Shrinks the dirt to nothing in about half a second, then switches it off.
engine::Routine Dirt_Part::EndDelay() {
    _isEnd = true;
    // Taken once so that t scales the original size and the shrinking does not compound: with (2,
    // 2, 2), t = 0.5 gives (1, 1, 1).
    const Vec3 s = transform().localScale();
    float t = 1;
    do {
        t -= 2.0f * world().time().frameTime;
        transform().setLocalScale(t * s);
        co_await engine::NextFrame{};
    } while (t > 0);
    object().setActive(false);
}

void Dirt_Part::reflect(engine::TypeBuilder<Dirt_Part>& t) { t.property("IsCleaning", &Dirt_Part::IsCleaning); }

// ---- Player_Modifier -------------------------------------------------------------------------

void Player_Modifier::StartMove() { startRoutine(Delayer()); }

engine::Routine Player_Modifier::Delayer() {
    float t = 0;
    do {
        // A fifth of the frame time per pass, so t reaches 1 after about five seconds.
        t += world().time().frameTime / 5.0f;
        Vec3 p = transform().localPosition();
        // Local coordinates make the slide relative to the body that Gate::ModifierDilayer
        // attached it to.
        transform().setLocalPosition(Vec3(p.x + Speed * X_Direction, p.y, p.z + Speed * -0.5f));
        co_await engine::NextFrame{};
    } while (t < 1);
}

void Player_Modifier::reflect(engine::TypeBuilder<Player_Modifier>& t) {
    t.field("Speed", &Player_Modifier::Speed);
    t.field("X_Direction", &Player_Modifier::X_Direction);
    t.method("StartMove", &Player_Modifier::StartMove);
}

// ---- Gate ------------------------------------------------------------------------------------

void Gate::onTriggerEnter(engine::Collider&) {
    // Only the first entry counts, and the collider is not examined. The three routines then run
    // side by side: speed, foam with modifiers, and fading.
    if (_entered) return;
    _entered = true;
    engine::Trace::record("gate").add("name", object().name()).add("speed", Player ? Player->Speed : 0.0f);
    startRoutine(SpeedChenger());
    startRoutine(ModifierDilayer());
    startRoutine(AlphaCheng());
}

// Multiplies the speed at entry by the curve for about two seconds. Nothing restores it
// afterwards, so the curve's value at the end decides the speed that is kept.
engine::Routine Gate::SpeedChenger() {
    ::Player* player = Player.get();
    if (!player) {
        engine::logf(engine::LogLevel::Error, "Gate on ", object().path(), ": Player is not set; the speed stays");
        co_return;
    }
    player->GateIn();
    if (Bubbles* cloud = world().findFirst<Bubbles>()) cloud->GateIn();
    // Kept apart from the live Speed so that the factors do not compound: 0.1 at a curve value of
    // 1.5 is 0.15 on every pass.
    const float startSpeed = player->Speed;
    float t = 0;
    do {
        t += world().time().frameTime * 0.5f;
        if (::Player* p = Player.get()) p->Speed = startSpeed * Curve.Evaluate(t);
        co_await engine::NextFrame{};
    } while (t < 1);
}

// Spawns one drop every two frames, so five points take ten frames, and only then hands over the
// modifiers.
engine::Routine Gate::ModifierDilayer() {
    const size_t n = SpownFoam_Points.size();
    for (size_t i = 0; i < n; ++i) {
        if (::Player* p = Player.get()) p->SpawnFoam(SpownFoam_Points[i].get());
        co_await engine::NextFrame{};
        co_await engine::NextFrame{};
    }
    ::Player* p = Player.get();
    if (!p) co_return;
    for (auto& ref : ModifiersToPlayer) {
        Player_Modifier* m = ref.get();
        if (!m) continue;
        // Attached before StartMove, whose steps change the local position and must count in the
        // body's frame.
        m->transform().setParent(&p->transform(), true);
        m->StartMove();
    }
}

// Waits 1.5 seconds, shows the effects, then fades the gate for about two thirds of a second.
engine::Routine Gate::AlphaCheng() {
    co_await engine::WaitSeconds{1.5};
    for (auto& e : Effects)
        if (engine::SceneObject* o = e.get()) o->setActive(true);
    // Held as references and tested on every pass, because a renderer may disappear while the
    // routine waits.
    std::vector<engine::Ref<engine::MeshDrawer>> renderers;
    for (engine::MeshDrawer* r : getComponentsInChildren<engine::MeshDrawer>()) {
        // Each renderer fades its own instance of the transparent material.
        if (AlphaMaterial) r->setSharedMaterial(AlphaMaterial.get());
        r->material();
        renderers.emplace_back(r);
    }
    float t = 1;
    do {
        t -= 1.5f * world().time().frameTime;
        for (auto& ref : renderers) {
            engine::MeshDrawer* r = ref.get();
            if (!r) continue;
            engine::Material* m = r->material();
            engine::Color c = m->GetColor("_Color");
            // Only the alpha changes; the colour of each material is kept.
            c.a = t;
            m->SetColor("_Color", c);
        }
        co_await engine::NextFrame{};
    } while (t > 0);
    // Reached about 2.2 seconds after entry, later than the two seconds SpeedChenger takes.
    object().setActive(false);
}

void Gate::reflect(engine::TypeBuilder<Gate>& t) {
    t.field("AlphaMaterial", &Gate::AlphaMaterial);
    t.field("Effects", &Gate::Effects);
    t.field("SpownFoam_Points", &Gate::SpownFoam_Points);
    t.field("Player", &Gate::Player);
    t.field("ModifiersToPlayer", &Gate::ModifiersToPlayer);
    t.field("Curve", &Gate::Curve);
    t.property("IsEntered", &Gate::IsEntered);
}

// ---- Gate_Trigger ----------------------------------------------------------------------------

void Gate_Trigger::onTriggerEnter(engine::Collider&) {
    if (isCutt) return;
    // The request carries no argument: a receiver reads the cutter from this trigger's Cutter.
    if (engine::SceneObject* c = Controller.get()) c->sendRequest("Cutt");
    else engine::logf(engine::LogLevel::Info, "Gate_Trigger on ", object().path(), ": no Controller to cut");
    // Set even when there is no Controller, so the message above is logged once at most.
    isCutt = true;
}

void Gate_Trigger::reflect(engine::TypeBuilder<Gate_Trigger>& t) {
    t.field("Cutter", &Gate_Trigger::Cutter);
    t.field("Controller", &Gate_Trigger::Controller);
    t.property("IsSent", &Gate_Trigger::IsSent);
}

// ---- Finish ----------------------------------------------------------------------------------

void Finish::onTriggerEnter(engine::Collider&) {
    if (!_isActive) return;
    // Cleared before the five second wait, so another collider entering meanwhile cannot report
    // the win twice.
    _isActive = false;
    engine::Trace::record("finish").add("name", object().name());
    startRoutine(DelayToFin());
}

// Player::Finish needs a little over a second before its wringing phase starts, which leaves
// nearly four seconds of the wait for it.
engine::Routine Finish::DelayToFin() {
    if (Player* p = world().findFirst<Player>()) p->Finish();
    engine::Ref<ZorazProgressBar> bar(world().findFirst<ZorazProgressBar>(true));
    if (bar && bar->Tutor) bar->Tutor->setActive(true);
    co_await engine::WaitSeconds{5.0};
    if (LevelController* lc = world().findFirst<LevelController>()) lc->FinishLevel(true);
    else engine::logf(engine::LogLevel::Error, "Finish on ", object().path(), ": no LevelController to report the win to");
    // Tested again because the bar or its Tutor may be gone after the wait.
    if (bar && bar->Tutor) bar->Tutor->setActive(false);
}

void Finish::reflect(engine::TypeBuilder<Finish>& t) { t.property("IsActive", &Finish::IsActive); }
