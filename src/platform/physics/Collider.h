#pragma once
// Base of the collision shapes. A collider belongs to the rigid body on its object or the
// nearest ancestor (so child colliders move and collide as part of that body); a collider
// without one is static: the track, the ground, the walls.
//
// Trigger volumes: when two colliders overlap and at least one is a trigger, every enabled
// component of both sides receives onTriggerEnter(other) once, and onTriggerExit(other) once
// when they separate or one side is disabled or destroyed. At least one side must belong to a
// rigid body (kinematic is fine): two static colliders never report each other, so a gate
// placed on the ground does not fire at level start.
//
// Layers: every collider sits on one layer (0..31) and carries a mask of the layers it meets.
// Two colliders touch or report each other only when each one's mask holds the other's layer,
// so scene data decides, for example, that a blade's volume reaches only the props that may
// be cut, or that falling pieces land on the ground but never enter a gate.
#include <cstdint>

#include "platform/core/cached_lookup.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/reflect/registry.h"

namespace engine {

class PhysicsBody;

// Surface response of a collider; two touching colliders use the mean of their values.
struct SurfaceMaterial {
    ENGINE_REFLECT(SurfaceMaterial)
public:
    float restitution = 0.0f;  // 0: no bounce, 1: fully elastic
    float friction = 0.6f;     // Coulomb coefficient against sliding
};

// A collider's shape in world space for one physics step. Spheres and capsules are a
// segment (a == b for a sphere) swept by `radius`; boxes and mesh bounds are oriented boxes.
struct WorldShape {
    enum class Type { Round, Box };
    Type type = Type::Round;
    bool empty = false;  // collides with nothing (a mesh collider without vertices)
    Vec3 a{0}, b{0};
    float radius = 0;
    Vec3 center{0};
    Vec3 axis[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    Vec3 half{0};
    Vec3 aabbMin{0}, aabbMax{0};
    void translate(const Vec3& d) {
        a += d; b += d; center += d; aabbMin += d; aabbMax += d;
    }
};

class Collider : public Component {
    ENGINE_REFLECT(Collider)
    ENGINE_COMPONENT_KIND(Collider, kKindCollider)
public:
    Collider();
    bool isTrigger = false;
    Vec3 center{0, 0, 0};  // in the object's local space
    SurfaceMaterial material;
    int layer = 0;        // 0..31; other values are treated as 0
    int layerMask = -1;   // bit n set: meets colliders on layer n (-1: every layer)

    // Whether this collider and `other` may touch or report each other (both masks agree).
    bool meets(const Collider& other) const;
    static int layerBit(int layer) { return layer >= 0 && layer < 32 ? static_cast<int>(1u << layer) : 1; }

    // The body this collider belongs to (on its object or an ancestor), or null when static.
    PhysicsBody* attachedPhysicsBody() const;
    // World bounds as of the last physics step or query.
    Vec3 boundsMin() const { return shape_.aabbMin; }
    Vec3 boundsMax() const { return shape_.aabbMax; }

    // Creation order, used to order pairs and contacts the same way on every run.
    uint64_t physicsSerial() const { return serial_; }
    // Recomputes the world shape from the transform.
    virtual void buildShape(WorldShape& out) const = 0;
    const WorldShape& shape() const { return shape_; }

    // What buildShape reads besides the transform, word for word. Two builds from the same
    // transform version and the same inputs give the very same shape, so the step reuses it.
    struct ShapeInputs {
        uint32_t words[8] = {};
        const void* mesh = nullptr;
        unsigned long long meshUid = 0;
        size_t meshVertices = 0;
        unsigned meshVersion = 0;
        bool operator==(const ShapeInputs&) const = default;
    };
    // Fills `out` and returns true for a shape that may be reused; false (the default, for
    // collider types that do not say what they read): rebuilt every step.
    virtual bool shapeInputs(ShapeInputs& out) const { (void)out; return false; }

    void onDisable() override;

protected:
    // Writes `v`'s bits at `words[at]` on (three words).
    static void putWords(ShapeInputs& in, int at, const Vec3& v);
    static void putWord(ShapeInputs& in, int at, float v);

private:
    friend class PhysicsSystem;
    // Brings shape_ up to date for a step: rebuilt unless its transform and inputs are the
    // ones it was built from and nothing moved it since.
    void refreshShape();
    void translateShape(const Vec3& d) {
        shape_.translate(d);
        shapeReusable_ = false;
        ++shapeStamp_;
    }
    uint64_t serial_;
    WorldShape shape_;
    // Moves on whenever shape_ changes (rebuilt or moved): one stamp, one shape.
    unsigned shapeStamp_ = 0;
    // The last contact the step worked out with this collider as the moving side against
    // another one. The contact depends only on the two shapes, where this one's centre started
    // the step and which way is up: when all of them are as they were, it is the same to the
    // bit, so a drop resting on the track is not tested again step after step.
    struct ContactMemo {
        uint64_t other = 0;  // the other collider's serial; 0: none yet
        unsigned ownStamp = 0, otherStamp = 0;
        Vec3 from{0}, up{0};
        Vec3 normal{0};
        float depth = 0;
    };
    ContactMemo contactMemo_;
    bool shapeReusable_ = false;
    unsigned shapeTransformVersion_ = 0;
    ShapeInputs shapeInputs_;
    // attachedPhysicsBody's search (before its enabled test).
    mutable CachedLookup<PhysicsBody> body_;
};

} // namespace engine
