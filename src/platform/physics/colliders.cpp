// Collider shapes, the rigid body's own operations and the module's registration.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/PhysicsSystem.h"

namespace engine {

namespace {
// Each constructed collider takes the next number, counting up from 1, so 0 never belongs to one.
uint64_t g_nextColliderSerial = 1;

float maxAbs(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// Fills `out` as an oriented box. The centre goes through the whole transform, while the half
// sizes are scaled along the box's own axes and made positive, so a mirrored scale gives the same
// box as a plain one. The axes are rotated unit vectors and carry no scale.
void boxShape(const Transform& t, const Vec3& localCenter, const Vec3& localHalf, WorldShape& out) {
    out.type = WorldShape::Type::Box;
    out.empty = false;
    Quat q = t.rotation();
    Vec3 s = t.worldScale();
    out.center = t.transformPoint(localCenter);
    out.a = out.b = out.center;
    out.radius = 0;
    for (int i = 0; i < 3; ++i) {
        Vec3 e(0);
        e[i] = 1;
        out.axis[i] = q * e;
        out.half[i] = std::fabs(localHalf[i] * s[i]);
    }
    // The world extent along each world axis is the sum of the box axes' shares in it. Half sizes
    // (2, 1, 1) turned 45 degrees about z reach 0.707 * 2 + 0.707 * 1, about 2.12, along x.
    Vec3 ext(0);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) ext[j] += std::fabs(out.axis[i][j]) * out.half[i];
    out.aabbMin = out.center - ext;
    out.aabbMax = out.center + ext;
}

// Derives the bounds and the centre from `a`, `b` and `radius`, so it has to run after those three
// are set.
void roundBounds(WorldShape& out) {
    out.aabbMin = glm::min(out.a, out.b) - Vec3(out.radius);
    out.aabbMax = glm::max(out.a, out.b) + Vec3(out.radius);
    out.center = (out.a + out.b) * 0.5f;
}
} // namespace

void SurfaceMaterial::reflect(TypeBuilder<SurfaceMaterial>& t) {
    t.field("restitution", &SurfaceMaterial::restitution);
    t.field("friction", &SurfaceMaterial::friction);
}

Collider::Collider() : serial_(g_nextColliderSerial++) {}

// Finds the nearest body, beginning with the collider's own object. If that body is disabled the
// result is null; no body further up is tried in its place.
PhysicsBody* Collider::attachedPhysicsBody() const {
    // Asked for every collider in every step: the search up the parents is made again only
    // when components or parents changed in the world, or the body found is being destroyed
    // (which a search skips).
    PhysicsBody* b = body_.get(world().hierarchyVersion(), [this]() -> PhysicsBody* {
        for (const Transform* t = &transform(); t; t = t->parent())
            if (PhysicsBody* found = t->object().getComponent<PhysicsBody>()) return found;
        return nullptr;
    });
    // Tested outside the cached search, so switching the body on or off shows at the next call
    // without a new search.
    return b && b->enabled() ? b : nullptr;
}

void Collider::onDisable() {
    if (PhysicsSystem* p = world().system<PhysicsSystem>()) p->colliderGone(*this);
}

void Collider::reflect(TypeBuilder<Collider>& t) {
    t.field("isTrigger", &Collider::isTrigger);
    t.field("center", &Collider::center);
    t.field("material", &Collider::material);
    t.field("layer", &Collider::layer);
    t.field("layerMask", &Collider::layerMask);
}

void Collider::putWord(ShapeInputs& in, int at, float v) { std::memcpy(&in.words[at], &v, sizeof v); }

void Collider::putWords(ShapeInputs& in, int at, const Vec3& v) {
    for (int i = 0; i < 3; ++i) putWord(in, at + i, v[i]);
}

// Rebuilds the world shape only if the transform's version or the collider's own inputs changed
// since the last build. A collider whose shapeInputs returns false is rebuilt at every call. The
// stamp goes up only with a rebuild, so an equal stamp means that this method left the shape
// alone.
void Collider::refreshShape() {
    ShapeInputs in;
    const unsigned version = transform().version();
    if (shapeInputs(in)) {
        if (shapeReusable_ && version == shapeTransformVersion_ && in == shapeInputs_) return;
        shapeInputs_ = in;
        shapeTransformVersion_ = version;
        shapeReusable_ = true;
    } else {
        // The stored inputs no longer describe the shape built below, so the next call must not
        // match against them.
        shapeReusable_ = false;
    }
    buildShape(shape_);
    ++shapeStamp_;
}

// Both sides have to agree: if A's mask holds B's layer but B's mask lacks A's, they do not meet.
// The answer is the same whichever of the two is asked.
bool Collider::meets(const Collider& other) const {
    return (layerMask & layerBit(other.layer)) != 0 && (other.layerMask & layerBit(layer)) != 0;
}

// A sphere is a round shape whose segment has both ends in one point. A radius of 0.5 under scale
// (1, -3, 2) becomes 1.5.
void SphereVolume::buildShape(WorldShape& out) const {
    const Transform& t = transform();
    out.type = WorldShape::Type::Round;
    out.empty = false;
    out.a = out.b = t.transformPoint(center);
    out.radius = std::fabs(radius) * maxAbs(t.worldScale());
    roundBounds(out);
}

// Has to record every field that buildShape reads; one left out could change without the shape
// being rebuilt. The transform is not recorded, as refreshShape compares its version separately.
bool SphereVolume::shapeInputs(ShapeInputs& out) const {
    putWords(out, 0, center);
    putWord(out, 3, radius);
    return true;
}

void SphereVolume::reflect(TypeBuilder<SphereVolume>& t) {
    t.base<Collider>();
    t.field("radius", &SphereVolume::radius);
}

// `size` holds full edge lengths, while boxShape takes half sizes.
void BoxVolume::buildShape(WorldShape& out) const { boxShape(transform(), center, size * 0.5f, out); }

bool BoxVolume::shapeInputs(ShapeInputs& out) const {
    putWords(out, 0, center);
    putWords(out, 3, size);
    return true;
}

void BoxVolume::reflect(TypeBuilder<BoxVolume>& t) {
    t.base<Collider>();
    t.field("size", &BoxVolume::size);
}

void CapsuleVolume::buildShape(WorldShape& out) const {
    const Transform& t = transform();
    // Keeps the axis index usable for any stored value: -1 acts as 0 and 7 as 2.
    int dir = std::clamp(direction, 0, 2);
    Vec3 s = t.worldScale();
    float across = 0;
    // The thickness follows the larger scale of the two axes across the capsule, so the
    // cross-section stays a circle under uneven scale.
    for (int i = 0; i < 3; ++i) if (i != dir) across = std::max(across, std::fabs(s[i]));
    out.type = WorldShape::Type::Round;
    out.empty = false;
    out.radius = std::fabs(radius) * across;
    // `height` counts the round ends too, so the radius comes off each half. Height 2 with radius
    // 0.5 at scale 1 leaves 0.5 on either side of the centre; height 0.6 would give -0.2 and is
    // held at 0, which makes a sphere of the full radius.
    float halfLen = std::max(std::fabs(height * s[dir]) * 0.5f - out.radius, 0.0f);
    Vec3 axis(0);
    axis[dir] = 1;
    Vec3 c = t.transformPoint(center);
    Vec3 w = t.rotation() * axis;
    out.a = c - w * halfLen;
    out.b = c + w * halfLen;
    roundBounds(out);
}

bool CapsuleVolume::shapeInputs(ShapeInputs& out) const {
    putWords(out, 0, center);
    putWord(out, 3, radius);
    putWord(out, 4, height);
    std::memcpy(&out.words[5], &direction, sizeof direction);
    return true;
}

void CapsuleVolume::reflect(TypeBuilder<CapsuleVolume>& t) {
    t.base<Collider>();
    t.field("radius", &CapsuleVolume::radius);
    t.field("height", &CapsuleVolume::height);
    t.field("direction", &CapsuleVolume::direction);
}

// The collider is the box around the mesh's bounds, turned with the object; the triangles
// themselves are not used.
void MeshVolume::buildShape(WorldShape& out) const {
    const Mesh* m = sharedMesh.get();
    if (!m || m->vertices.empty()) {
        // Resets the whole shape first, so nothing of a box built earlier stays behind, and
        // shrinks the bounds to the object's position.
        out = WorldShape{};
        out.empty = true;
        out.aabbMin = out.aabbMax = transform().position();
        return;
    }
    // The bounds are computed again only for another mesh or version. The pointer alone would not
    // do, since a new mesh can be given the address of a freed one.
    if (m != cachedMesh_ || m->uid != cachedUid_ || m->version != cachedVersion_) {
        cachedMesh_ = m;
        cachedUid_ = m->uid;
        cachedVersion_ = m->version;
        cachedBounds_ = m->bounds();
    }
    // The offset is added in local space, before the transform, so it turns and scales with the
    // object.
    boxShape(transform(), cachedBounds_.center() + center, cachedBounds_.extents(), out);
}

bool MeshVolume::shapeInputs(ShapeInputs& out) const {
    putWords(out, 0, center);
    const Mesh* m = sharedMesh.get();
    out.mesh = m;
    if (m) {
        out.meshUid = m->uid;
        out.meshVersion = m->version;
        // Recorded because buildShape treats a mesh without vertices as an empty shape.
        out.meshVertices = m->vertices.size();
    }
    return true;
}

void MeshVolume::reflect(TypeBuilder<MeshVolume>& t) { t.base<Collider>(); }

// ---- PhysicsBody ------------------------------------------------------------------------------

Vec3 PhysicsBody::position() const { return transform().position(); }

// Force and Acceleration gather in force_, while Impulse and VelocityChange alter the velocity at
// once. force_ holds acceleration, already divided by mass: a Force of 10 on mass 2 adds 5. A mass
// of zero or less counts as 1.
void PhysicsBody::addForce(Vec3 force, PushMode mode) {
    float m = mass > 0 ? mass : 1.0f;
    switch (mode) {
        case PushMode::Force: force_ += force / m; break;
        case PushMode::Acceleration: force_ += force; break;
        case PushMode::Impulse: velocity += force / m; break;
        case PushMode::VelocityChange: velocity += force; break;
    }
    wakeUp();
}

void PhysicsBody::addTorque(Vec3 torque, PushMode mode) {
    // Unit inertia per mass: the game only spins small round drops.
    float m = mass > 0 ? mass : 1.0f;
    switch (mode) {
        case PushMode::Force: torque_ += torque / m; break;
        case PushMode::Acceleration: torque_ += torque; break;
        case PushMode::Impulse: angularVelocity += torque / m; break;
        case PushMode::VelocityChange: angularVelocity += torque; break;
    }
    wakeUp();
}

// A kinematic body only notes the target here and its transform stays put; a second call before
// the target is used replaces the first. Any other body is placed at once.
void PhysicsBody::movePosition(Vec3 p) {
    if (isKinematic) {
        hasMove_ = true;
        movePos_ = p;
    } else {
        transform().setPosition(p);
    }
    wakeUp();
}

void PhysicsBody::moveRotation(Quat q) {
    if (isKinematic) {
        // Has its own flag beside hasMove_, so a turn can be asked for without a move.
        hasTurn_ = true;
        moveRot_ = q;
    } else {
        transform().setRotation(q);
    }
    wakeUp();
}

void PhysicsBody::wakeUp() {
    sleeping_ = false;
    stillSteps_ = 0;
}

// Also drops the gathered force and torque, so a push from before the sleep does not act after
// waking.
void PhysicsBody::sleep() {
    sleeping_ = true;
    velocity = Vec3(0);
    angularVelocity = Vec3(0);
    force_ = torque_ = Vec3(0);
}

void PhysicsBody::reflect(TypeBuilder<PhysicsBody>& t) {
    t.field("mass", &PhysicsBody::mass);
    t.field("drag", &PhysicsBody::drag);
    t.field("angularDrag", &PhysicsBody::angularDrag);
    t.field("useGravity", &PhysicsBody::useGravity);
    t.field("isKinematic", &PhysicsBody::isKinematic);
    t.field("freezeRotationX", &PhysicsBody::freezeRotationX);
    t.field("freezeRotationY", &PhysicsBody::freezeRotationY);
    t.field("freezeRotationZ", &PhysicsBody::freezeRotationZ);
    t.field("velocity", &PhysicsBody::velocity);
    t.field("angularVelocity", &PhysicsBody::angularVelocity);
    t.method("addForce", &PhysicsBody::addForce);
    t.method("movePosition", &PhysicsBody::movePosition);
    t.method("freezeRotation", &PhysicsBody::freezeRotation);
    t.method("wakeUp", &PhysicsBody::wakeUp);
    t.method("sleep", &PhysicsBody::sleep);
    t.property("isSleeping", &PhysicsBody::isSleeping);
}

void registerPhysicsTypes() {
    Registry& r = Registry::instance();
    // The numbers are written out by hand and have to follow the values of PushMode.
    r.addEnum<PushMode>("PushMode", {{"Force", 0}, {"Acceleration", 1}, {"Impulse", 2}, {"VelocityChange", 3}});
    r.add<SurfaceMaterial>();
    r.add<PhysicsBody>();
    r.add<Collider>();
    r.add<BoxVolume>();
    r.add<SphereVolume>();
    r.add<CapsuleVolume>();
    r.add<MeshVolume>();
}

} // namespace engine
