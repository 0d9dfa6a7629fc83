/*
 * Grows foam pieces and lets them drop. FoamGrowth turns elapsed time into `t`, Foam turns `t`
 * into scale, and at 1 the piece leaves its parent for good. FoamDropPart works apart from this,
 * thinning out a drop's parts when it is enabled.
 */
#include "gameplay/Foam.h"

#include <algorithm>

#include "gameplay/FoamDropPart.h"
#include "gameplay/FoamGrowth.h"
#include "gameplay/Player.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/PhysicsBody.h"

// ---- Foam ------------------------------------------------------------------------------------

void Foam::SetLocalPos(engine::Vec3 pos) {
    // After the drop physics moves the piece, so outside placement is ignored.
    if (!_drop) transform().setLocalPosition(pos);
}

bool Foam::growStep() {
    // Twice as long along x: `t` of 0.5 gives a scale of (1, 0.5, 0.5).
    transform().setLocalScale(engine::Vec3(2.0f * t, t, t));
    if (t >= 1) {
        _drop = true;
        // Leaves the body where it is in the world and falls under physics from now on.
        Player* player = world().findFirst<Player>();
        // Becomes a sibling of the player, so it no longer follows the body; without a player it
        // gets no parent.
        transform().setParent(player ? player->transform().parent() : nullptr, true);
        if (auto* rb = getComponent<engine::PhysicsBody>()) {
            rb->isKinematic = false;
            rb->wakeUp();
        }
    }
    return _drop;
}

void Foam::onUpdate() {
    if (_drop) return;
    if (engine::CellularNoiseDeformer* n = Noise.get()) n->offset -= engine::Vec4(0.005f);
    growStep();
}

engine::Routine Foam::Delayer() {
    while (!_drop) {
        // `t` is not raised here, so the loop ends only once something else brings it to 1.
        growStep();
        co_await engine::NextFrame{};
    }
}

void Foam::reflect(engine::TypeBuilder<Foam>& b) {
    b.field("Noise", &Foam::Noise);
    b.field("t", &Foam::t);
    b.method("SetLocalPos", &Foam::SetLocalPos);
    b.property("IsDropped", &Foam::IsDropped);
}

// ---- FoamGrowth ------------------------------------------------------------------------------

void FoamGrowth::onUpdate() {
    const unsigned long long v = world().hierarchyVersion();
    Foam* foam = foam_.get(v, [this] { return getComponent<Foam>(); });
    if (!foam || foam->IsDropped()) return;
    // Foam on a body grows with the run: a player waiting at the start menu keeps it.
    if (Player* body = body_.get(v, [this] { return getComponentInParent<Player>(); }); body && !body->HasStarted()) return;
    elapsed_ += world().time().frameTime;
    // With Delay 1 and Duration 3, 2.5 seconds give 0.5. Before the delay the value is negative
    // and clamps to 0; a Duration of 0 or less gives full growth at once, whatever the delay.
    float grown = Duration > 0 ? (elapsed_ - Delay) / Duration : 1.0f;
    foam->t = std::clamp(grown, 0.0f, 1.0f);
}

void FoamGrowth::reflect(engine::TypeBuilder<FoamGrowth>& t) {
    t.field("Delay", &FoamGrowth::Delay);
    t.field("Duration", &FoamGrowth::Duration);
}

// ---- FoamDropPart ----------------------------------------------------------------------------

void FoamDropPart::onEnable() {
    const size_t n = Parts.size();
    for (size_t i = 0; i < n; ++i) {
        int roll = engine::Random::range(0, 100);
        // Each part rolls on its own, so a drop can also keep or lose all of them.
        if (roll >= 51)
            if (engine::SceneObject* part = Parts[i].get()) part->setActive(false);
    }
}

void FoamDropPart::reflect(engine::TypeBuilder<FoamDropPart>& t) { t.field("Parts", &FoamDropPart::Parts); }
