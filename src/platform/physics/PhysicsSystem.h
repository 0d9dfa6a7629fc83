#pragma once
// The physics module: one fixed step of 0.02 s per World::fixedStep call (the world runs as
// many as the elapsed time asks). Each step, in this order:
//   1. bodies integrate gravity, forces and drag (kinematic bodies take their pending moves)
//   2. contacts: dynamic bodies against static and kinematic colliders (restitution,
//      friction), then pushes between dynamic bodies (each treated as its bounding sphere)
//   3. sleeping: bodies resting on a support below a small speed stop being simulated
//   (pairs whose layers ignore each other, see Collider.h, take part in neither 2 nor 4)
//   4. trigger volumes: overlapping pairs are compared with the previous step; enter and
//      exit callbacks go to both sides, once per pair
// Everything is visited in creation order (scene load order, object creation order, collider
// creation order), never by address or hash, so two identical worlds stay bit-identical.
//
// Components find the system with world.system<PhysicsSystem>().
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/system.h"
#include "platform/physics/BoxVolume.h"
#include "platform/physics/broad_phase.h"
#include "platform/physics/geometry.h"
#include "platform/physics/CapsuleVolume.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshVolume.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/physics/SphereVolume.h"

namespace engine {

struct RayHit {
    Collider* collider = nullptr;
    PhysicsBody* rigidbody = nullptr;  // the collider's body, if any
    Vec3 point{0};
    Vec3 normal{0};
    float distance = 0;
};

class PhysicsSystem : public System {
public:
    Vec3 gravity{0, -9.81f, 0};
    // Below this approach speed contacts do not bounce, so resting bodies settle.
    float bounceThreshold = 1.0f;
    // Speed (linear, world units/s; angular, rad/s) under which a supported body may sleep,
    // and how many steps it must stay under it.
    float sleepSpeed = 0.05f;
    int sleepSteps = 10;

    void fixedStep(World& world, float dt) override;

    // Nearest hit along `dir` (need not be normalised) within maxDist against every enabled,
    // non-trigger collider. False (and `hit` untouched) when nothing is hit.
    bool raycast(World& world, Vec3 origin, Vec3 dir, float maxDist, RayHit& hit);
    // The same against the world the system last stepped (or World::current()).
    bool raycast(Vec3 origin, Vec3 dir, float maxDist, RayHit& hit);

    // A collider is going away (disabled, deactivated or destroyed): its open trigger pairs
    // get their exit callbacks now, while both sides still exist.
    void colliderGone(Collider& c);

    size_t triggerPairCount() const { return pairs_.size(); }

private:
    struct Entry {
        Collider* c;
        PhysicsBody* body;  // attached body or null
        bool dynamic;     // body present, not kinematic
        size_t bodyIx;    // body's place in bodies_ (bodies_.size(): none)
    };
    struct Pair {
        Collider* a;
        Collider* b;
        std::weak_ptr<void> lifeA, lifeB;
    };
    using PairKey = std::pair<uint64_t, uint64_t>;

    void gather(World& world);
    void integrate(float dt);
    void solveContacts(float dt);
    // physics::contactFrom(moving's shape, other's shape, from, up), remembered in `moving`.
    static physics::Contact contactOf(Collider& moving, const Collider& other, const Vec3& from, const Vec3& up);
    void updateTriggers();
    void deliver(Collider& self, Collider& other, bool enter, const std::weak_ptr<void>& selfLife);

    World* world_ = nullptr;
    // Each step keeps the active, enabled ones of the world's collider and body lists.
    std::vector<Entry> entries_;
    std::vector<PhysicsBody*> bodies_;
    // The world (World::serial(), 0: none) and its versions the lists were gathered at.
    struct Gathered {
        unsigned long long world = 0, activity = 0, hierarchy = 0;
    } gathered_;
    std::vector<physics::SweepBox> sweepBoxes_;  // per entry
    physics::BroadPhase broadPhase_;
    std::map<PairKey, Pair> pairs_;
    std::vector<PairKey> scratchKeys_;
    std::vector<std::pair<int, int>> candidates_;  // entry indices, sweep order
    std::vector<char> supported_;  // per body, this step
    std::vector<Vec3> stepStart_;  // per body, its position when this step began
};

// Registers the physics component types with the type registry.
void registerPhysicsTypes();

} // namespace engine
