/*
 * Drives the soft body through a run phase and a finish phase. StartLevel sets _go, after which
 * each update reads the slide input, moves the ring, shifts the deformers around it and advances
 * the body. Finish clears _go and starts a routine that lifts the ring and tips the container;
 * only when that routine ends does isFinish switch on the wringing steps. Both phases share the
 * smoothed slide offset and the countToDrop counter, which dropFoam refills.
 */
#include "gameplay/Player.h"

#include <algorithm>
#include <cmath>

#include "gameplay/Bubbles.h"
#include "gameplay/Foam.h"
#include "gameplay/InputEx.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/render/MeshSlot.h"
#include "platform/mesh/SpherifyDeformer.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/scene/scene_data.h"

using engine::Vec3;

void Player::onStart() {
    // Scene objects carrying spherify deformers (inactive ones too) dent the body.
    if (engine::Deformable* mesh = DeformableMesh.get())
        for (engine::SpherifyDeformer* s : world().findAll<engine::SpherifyDeformer>(true)) mesh->AddDeformer(s);
}

// Resets neither the slide state nor the drop counter, so the run goes on from whatever they hold.
void Player::StartLevel() {
    _go = true;
    _started = true;
}

// Turns the pointer height into _delta, the wanted offset, and lets _lastDelta trail behind it.
// With _delta jumping from 0 to 0.9, _lastDelta goes 0.3, 0.5, 0.633 over three calls.
void Player::readSlideInput() {
    const engine::InputState& in = world().input();
    float y = InputEx::GetMousePos().y;
    // With SlideSensitivity 3 and _delta 0.3, a press at y = 0.5 sets _y to 0.4, and the next line
    // gives (0.5 - 0.4) * 3 = 0.3 again.
    if (in.pointerPressed) {
        // Anchor so that the current offset stays: the ring does not jump on a new press.
        _y = SlideSensitivity != 0 ? y - _delta / SlideSensitivity : y;
    }
    // With no pointer down _delta keeps its value, so the ring stays where it was released.
    if (in.pointerHeld || in.pointerPressed) _delta = (y - _y) * SlideSensitivity;
    // fabs keeps the lower bound below the upper one, which std::clamp requires, even for a
    // negative Height. The clamped value is stored back so that the next press anchors to the
    // limit and not to a point beyond it.
    float d = std::clamp(_delta, -std::fabs(Height), std::fabs(Height));
    if (_delta != d) _delta = d;
    // A third of the way per frame (not per second).
    _lastDelta = _lastDelta + (_lastDelta - d) / -3.0f;
}

// The finish step comes before the _go check because Finish has already cleared _go by the time
// isFinish is set.
void Player::onUpdate() {
    if (isFinish) finishPhaseStep();
    if (!_go) return;
    runStep();
}

// Here the counter falls every frame, whether or not the player slides. Finish has set
// delayToDrop_Mult to 0.2, so drops come roughly 4 to 12 frames apart.
void Player::finishPhaseStep() {
    countToDrop -= 1;
    if (countToDrop <= 0 && Container) dropFoam(Container->transform().position());
    readSlideInput();
    // An offset of 0.05 gives _magnitude 0.5: the ends twist to 135 and -135 degrees and the
    // container narrows to about 0.67 of its width.
    _magnitude = _lastDelta * 10.0f;
    if (engine::TwistDeformer* tw = Twist_Deform.get()) {
        tw->startAngle = _magnitude * 360.0f * 0.75f;
        tw->endAngle = _magnitude * -360.0f * 0.75f;
    }
    if (Container) Container->transform().setLocalScale(Vec3(1.0f - std::fabs(_magnitude / 1.5f), 1, 1));
}

void Player::runStep() {
    readSlideInput();
    engine::Transform* ring = Ring ? &Ring->transform() : nullptr;
    if (ring) {
        ring->setLocalPosition(Vec3(0, _lastDelta, ring->localPosition().z));
        float ringY = ring->localPosition().y;
        // An exact comparison: the counter runs only in frames where the ring moved, including
        // those where the smoothing is still settling after release.
        if (_lastY != ringY) countToDrop -= 1;
        if (countToDrop <= 0) dropFoam(ring->position());
        float dt = world().time().frameTime;
        // The bulge shift fades by twice its value per second. A new one, the ring's last movement
        // with its sign reversed, is taken only once the old has faded to within 0.017 of zero.
        if (_magnitude_2 != 0) _magnitude_2 -= dt * _magnitude_2 * 2.0f;
        if (_magnitude_2 >= -0.017f && _magnitude_2 <= 0.017f) _magnitude_2 += _lastY - ringY;
        // Stored last, since the countdown and the shift above both compare with the previous
        // frame's height.
        _lastY = ringY;
    }
    // The two movers are shifted by the same amount in opposite directions from RingDeformer.
    // Local positions are copied across, so they line up with it only when they share its parent
    // frame.
    if (engine::BulgeDeformer* rd = RingDeformer.get()) {
        Vec3 r = rd->transform().localPosition();
        if (RingDeformer_MoverADD) RingDeformer_MoverADD->transform().setLocalPosition(Vec3(r.x, r.y - _magnitude_2, r.z));
        if (RingDeformer_MoverADD_Back)
            RingDeformer_MoverADD_Back->transform().setLocalPosition(Vec3(r.x, r.y + _magnitude_2, r.z));
    }
    // The noise scrolls by a fixed step per frame, independent of frame time.
    if (engine::PerlinNoiseDeformer* n = Noise.get()) n->offset = engine::Vec4(0, n->offset.y + 0.05f, 0, 0);
    if (engine::Deformable* d = DeformableMesh.get(); MeshCol && d) {
        // The lookup is refreshed by hierarchy version alone, so pointing DeformableMesh at
        // another object must drop the cached slot by hand.
        if (d != slotOwner_) {
            slotOwner_ = d;
            slot_ = {};
        }
        if (engine::MeshSlot* f = slot_.get(world().hierarchyVersion(), [d] { return d->getComponent<engine::MeshSlot>(); }))
            MeshCol->sharedMesh = f->sharedMesh;
    }
    // Speed is distance per update along world z, not per second: 30 updates at 0.1 move the body
    // 3 units.
    Vec3 p = transform().position();
    p.z += Speed;
    transform().setPosition(p);
}

// Used by dropFoam and SpawnFoam; returns null when no copy could be made. The drop is parented
// beside the body, not under it, so it stays behind as the body moves on, and it is activated only
// after being placed.
engine::SceneObject* Player::spawnDrop(const Vec3& at) {
    if (!FoamIns.valid()) {
        engine::logf(engine::LogLevel::Error, "Player on ", object().path(), ": FoamIns is not set; no foam is dropped");
        return nullptr;
    }
    engine::SceneObject* drop = engine::spawnTemplate(world(), FoamIns, transform().parent());
    if (!drop) return nullptr;
    drop->transform().setPosition(at);
    drop->transform().setRotation(engine::Quat(1, 0, 0, 0));
    drop->setActive(true);
    return drop;
}

void Player::dropFoam(const Vec3& at) {
    using engine::Random;
    // Refilled before the spawn, so a missing template logs one error per interval and not one per
    // frame. With a multiplier of 1 the interval is about 20 to 60.
    countToDrop = static_cast<int>(Random::range(delayToDrop_Mult * 20.0f, delayToDrop_Mult * 60.0f));
    engine::SceneObject* drop = spawnDrop(at);
    ++_drops;
    // The draws happen whether or not the copy could be made, so one missing template does not
    // shift every later random number.
    float a = Random::range(0.0f, 10.0f), b = Random::range(0.0f, 10.0f), c = Random::range(0.0f, 10.0f);
    // y is never negative, so the push goes sideways and up: x = -0.5, y = 1, f = 1200 gives
    // (-600, 1200, 0).
    float x = Random::range(-1.0f, 1.0f), y = Random::range(0.0f, 1.0f), f = Random::range(1000.0f, 1700.0f);
    engine::Trace::record("foam").add("x", at.x).add("y", at.y).add("z", at.z).add("next", countToDrop);
    if (!drop) return;
    // (a, b, c, 0): a half turn about an axis with non-negative components.
    float len = std::sqrt(a * a + b * b + c * c);
    // The length test avoids dividing by zero when all three draws are 0; (3, 0, 4) becomes (0,
    // 0.6, 0, 0.8).
    drop->transform().setLocalRotation(len > 0 ? engine::Quat(0, a / len, b / len, c / len) : engine::Quat(1, 0, 0, 0));
    if (auto* rb = drop->getComponent<engine::PhysicsBody>()) rb->addForce(Vec3(x * f, y * f, 0));
    else engine::logf(engine::LogLevel::Warning, "Player on ", object().path(), ": the foam drop has no PhysicsBody to push");
}

// Bypasses dropFoam, so countToDrop and the drop statistics stay untouched.
void Player::SpawnFoam(engine::SceneObject* targetPos) {
    if (!targetPos) return;
    spawnDrop(targetPos->transform().position());
}

void Player::GateIn() { startRoutine(GateIn_Delayer()); }

// Plays the curve over about 1.5 seconds, scaled by 0.4. The last pass can evaluate it slightly
// past 1, and the factors are then set to 0 whatever the curve ends on.
engine::Routine Player::GateIn_Delayer() {
    float t = 0;
    do {
        t += world().time().frameTime / 1.5f;
        float f = OnGate_Curve.Evaluate(t) * 0.4f;
        if (GateOn_Deformer1) GateOn_Deformer1->factor = f;
        if (GateOn_Deformer2) GateOn_Deformer2->factor = f;
        co_await engine::NextFrame{};
    } while (t < 1);
    if (GateOn_Deformer1) GateOn_Deformer1->factor = 0;
    if (GateOn_Deformer2) GateOn_Deformer2->factor = 0;
}

void Player::Finish() {
    _go = false;
    // Also covers a finish reached without StartLevel, so HasStarted holds afterwards.
    _started = true;
    if (Twist_Deform) Twist_Deform->object().setActive(true);
    delayToDrop_Mult = 0.2f;
    startRoutine(Finish_Delayer());
    if (EmiterParticle && Container) {
        EmiterParticle->transform().setPosition(Container->transform().position());
        EmiterParticle->transform().setParent(transform().parent(), true);
    }
    if (Bubbles* cloud = world().findFirst<Bubbles>()) cloud->Finish();
}

// Lifts the ring for about two thirds of a second, then rolls the container to about 90 degrees in
// half a second; at 0.02 s per frame that is 3.6 degrees a step.
engine::Routine Player::Finish_Delayer() {
    if (RingDeformer_MoverADD) RingDeformer_MoverADD->object().setActive(false);
    if (RingDeformer_MoverADD_Back) RingDeformer_MoverADD_Back->object().setActive(false);
    float t = 0;
    do {
        t += world().time().frameTime * 1.5f;
        if (Ring) {
            engine::Transform& r = Ring->transform();
            r.setLocalPosition(Vec3(0, r.localPosition().y + 0.01f, r.localPosition().z));
        }
        co_await engine::NextFrame{};
    } while (t < 1);
    t = 0;
    do {
        t += 2.0f * world().time().frameTime;
        if (Container) Container->transform().setLocalEulerAngles(Vec3(0, 0, t * 90.0f));
        co_await engine::NextFrame{};
    } while (t < 1);
    // Cleared before isFinish is set, so the offset left from the run does not carry over into the
    // twist.
    _delta = 0;
    _y = 0;
    _lastDelta = 0;
    isFinish = true;
}

// Tunable members are registered as fields, while run state is exposed only through its getters.
void Player::reflect(engine::TypeBuilder<Player>& t) {
    t.field("EmiterParticle", &Player::EmiterParticle);
    t.field("Twist_Deform", &Player::Twist_Deform);
    t.field("FoamIns", &Player::FoamIns);
    t.field("Foams", &Player::Foams);
    t.field("Container", &Player::Container);
    t.field("OnGate_Curve", &Player::OnGate_Curve);
    t.field("GateOn_Deformer1", &Player::GateOn_Deformer1);
    t.field("GateOn_Deformer2", &Player::GateOn_Deformer2);
    t.field("Ring", &Player::Ring);
    t.field("RingDeformer", &Player::RingDeformer);
    t.field("RingDeformer_MoverADD", &Player::RingDeformer_MoverADD);
    t.field("RingDeformer_MoverADD_Back", &Player::RingDeformer_MoverADD_Back);
    t.field("Noise", &Player::Noise);
    t.field("DeformableMesh", &Player::DeformableMesh);
    t.field("MeshCol", &Player::MeshCol);
    t.field("Speed", &Player::Speed);
    t.field("Height", &Player::Height);
    t.field("SlideSensitivity", &Player::SlideSensitivity);
    t.method("StartLevel", &Player::StartLevel);
    t.method("GateIn", &Player::GateIn);
    t.method("Finish", &Player::Finish);
    t.property("IsGoing", &Player::IsGoing);
    t.property("IsFinishPhase", &Player::IsFinishPhase);
    t.property("SlideOffset", &Player::SlideOffset);
    t.property("SmoothedOffset", &Player::SmoothedOffset);
    t.property("CountToDrop", &Player::CountToDrop);
    t.property("FoamDrops", &Player::FoamDrops);
}
