#pragma once
// The player's soft body: travels forward on its own, carries the ring the player slides with
// one finger, sheds foam while the ring moves, and after the finish line is wrung on its side.
#include <vector>

#include "platform/anim/curve.h"
#include "platform/assets/asset.h"
#include "platform/core/cached_lookup.h"
#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/core/routine.h"
#include "platform/mesh/BulgeDeformer.h"
#include "platform/mesh/Deformable.h"
#include "platform/mesh/PerlinNoiseDeformer.h"
#include "platform/mesh/TwistDeformer.h"
#include "platform/physics/MeshVolume.h"
#include "platform/reflect/registry.h"
#include "util/game_kinds.h"

namespace engine {
class MeshSlot;
}

class Foam;

class Player : public engine::Component {
    ENGINE_REFLECT(Player)
    ENGINE_COMPONENT_KIND(Player, kKindPlayer)
public:
    engine::Ref<engine::SceneObject> EmiterParticle;
    engine::Ref<engine::TwistDeformer> Twist_Deform;
    engine::TemplateRef FoamIns;
    std::vector<engine::Ref<Foam>> Foams;
    engine::Ref<engine::SceneObject> Container;
    engine::ValueCurve OnGate_Curve;
    engine::Ref<engine::BulgeDeformer> GateOn_Deformer1;
    engine::Ref<engine::BulgeDeformer> GateOn_Deformer2;
    engine::Ref<engine::SceneObject> Ring;
    engine::Ref<engine::BulgeDeformer> RingDeformer;
    engine::Ref<engine::BulgeDeformer> RingDeformer_MoverADD;
    engine::Ref<engine::BulgeDeformer> RingDeformer_MoverADD_Back;
    engine::Ref<engine::PerlinNoiseDeformer> Noise;
    engine::Ref<engine::Deformable> DeformableMesh;
    engine::Ref<engine::MeshVolume> MeshCol;
    float Speed = 1;
    float Height = 1;
    float SlideSensitivity = 3;

    void StartLevel();
    // A foam drop at the point's world position, without rotation or push (gates).
    void SpawnFoam(engine::SceneObject* targetPos);
    void GateIn();
    void Finish();
    engine::Routine GateIn_Delayer();
    engine::Routine Finish_Delayer();

    // Read-only views of the run state (tests, the bot, the console).
    bool IsGoing() const { return _go; }
    // The run has begun (it stays true through the finish).
    bool HasStarted() const { return _started; }
    bool IsFinishPhase() const { return isFinish; }
    float SlideOffset() const { return _delta; }
    float SmoothedOffset() const { return _lastDelta; }
    int CountToDrop() const { return countToDrop; }
    // Foam drops shed so far (run and finish phase), for level statistics.
    int FoamDrops() const { return _drops; }

    void onStart() override;
    void onUpdate() override;

private:
    void readSlideInput();
    void finishPhaseStep();
    void runStep();
    void dropFoam(const engine::Vec3& at);
    engine::SceneObject* spawnDrop(const engine::Vec3& at);

    float _delta = 0;
    float _y = 0;
    float _lastDelta = 0;
    bool _go = false;
    bool _started = false;
    bool isFinish = false;
    float _magnitude = 0;
    float _magnitude_2 = 0;
    float _lastY = 0;
    int countToDrop = 60;
    int _drops = 0;
    float delayToDrop_Mult = 1;
    // The mesh slot on DeformableMesh's object, for the mesh collider.
    const engine::Deformable* slotOwner_ = nullptr;
    engine::CachedLookup<engine::MeshSlot> slot_;
};
