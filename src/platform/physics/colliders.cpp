// Collider shapes, the rigid body's own operations and the module's registration.
#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/PhysicsSystem.h"

namespace engine {

namespace {
uint64_t g_nextColliderSerial = 1;

float maxAbs(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

void boxShape(const Transform& t, const Vec3& localCenter, const Vec3& localHalf, WorldShape& out) {
    out.type = WorldShape::Type::Box;
    out.empty = false;
    Quat q = t.rotation();
    Vec3 s = t.lossyScale();
    out.center = t.transformPoint(localCenter);
    out.a = out.b = out.center;
    out.radius = 0;
    for (int i = 0; i < 3; ++i) {
        Vec3 e(0);
        e[i] = 1;
        out.axis[i] = q * e;
        out.half[i] = std::fabs(localHalf[i] * s[i]);
    }
    Vec3 ext(0);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) ext[j] += std::fabs(out.axis[i][j]) * out.half[i];
    out.aabbMin = out.center - ext;
    out.aabbMax = out.center + ext;
}

void roundBounds(WorldShape& out) {
    out.aabbMin = glm::min(out.a, out.b) - Vec3(out.radius);
    out.aabbMax = glm::max(out.a, out.b) + Vec3(out.radius);
    out.center = (out.a + out.b) * 0.5f;
}
} // namespace

void PhysicsMaterial::reflect(TypeBuilder<PhysicsMaterial>& t) {
    t.field("restitution", &PhysicsMaterial::restitution);
    t.field("friction", &PhysicsMaterial::friction);
}

Collider::Collider() : serial_(g_nextColliderSerial++) {}

Rigidbody* Collider::attachedRigidbody() const {
    for (const Transform* t = &transform(); t; t = t->parent())
        if (Rigidbody* b = t->object().getComponent<Rigidbody>()) return b->enabled() ? b : nullptr;
    return nullptr;
}

void Collider::onDisable() {
    if (PhysicsSystem* p = world().system<PhysicsSystem>()) p->colliderGone(*this);
}

void Collider::reflect(TypeBuilder<Collider>& t) {
    t.field("isTrigger", &Collider::isTrigger);
    t.field("center", &Collider::center);
    t.field("material", &Collider::material);
}

void SphereCollider::buildShape(WorldShape& out) const {
    const Transform& t = transform();
    out.type = WorldShape::Type::Round;
    out.empty = false;
    out.a = out.b = t.transformPoint(center);
    out.radius = std::fabs(radius) * maxAbs(t.lossyScale());
    roundBounds(out);
}

void SphereCollider::reflect(TypeBuilder<SphereCollider>& t) {
    t.base<Collider>();
    t.field("radius", &SphereCollider::radius);
}

void BoxCollider::buildShape(WorldShape& out) const { boxShape(transform(), center, size * 0.5f, out); }

void BoxCollider::reflect(TypeBuilder<BoxCollider>& t) {
    t.base<Collider>();
    t.field("size", &BoxCollider::size);
}

void CapsuleCollider::buildShape(WorldShape& out) const {
    const Transform& t = transform();
    int dir = std::clamp(direction, 0, 2);
    Vec3 s = t.lossyScale();
    float across = 0;
    for (int i = 0; i < 3; ++i) if (i != dir) across = std::max(across, std::fabs(s[i]));
    out.type = WorldShape::Type::Round;
    out.empty = false;
    out.radius = std::fabs(radius) * across;
    float halfLen = std::max(std::fabs(height * s[dir]) * 0.5f - out.radius, 0.0f);
    Vec3 axis(0);
    axis[dir] = 1;
    Vec3 c = t.transformPoint(center);
    Vec3 w = t.rotation() * axis;
    out.a = c - w * halfLen;
    out.b = c + w * halfLen;
    roundBounds(out);
}

void CapsuleCollider::reflect(TypeBuilder<CapsuleCollider>& t) {
    t.base<Collider>();
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
    t.field("direction", &CapsuleCollider::direction);
}

void MeshCollider::buildShape(WorldShape& out) const {
    const Mesh* m = sharedMesh.get();
    if (!m || m->vertices.empty()) {
        out = WorldShape{};
        out.empty = true;
        out.aabbMin = out.aabbMax = transform().position();
        return;
    }
    if (m != cachedMesh_ || m->uid != cachedUid_ || m->version != cachedVersion_) {
        cachedMesh_ = m;
        cachedUid_ = m->uid;
        cachedVersion_ = m->version;
        cachedBounds_ = m->bounds();
    }
    boxShape(transform(), cachedBounds_.center() + center, cachedBounds_.extents(), out);
}

void MeshCollider::reflect(TypeBuilder<MeshCollider>& t) { t.base<Collider>(); }

// ---- Rigidbody ------------------------------------------------------------------------------

Vec3 Rigidbody::position() const { return transform().position(); }

void Rigidbody::addForce(Vec3 force, ForceMode mode) {
    float m = mass > 0 ? mass : 1.0f;
    switch (mode) {
        case ForceMode::Force: force_ += force / m; break;
        case ForceMode::Acceleration: force_ += force; break;
        case ForceMode::Impulse: velocity += force / m; break;
        case ForceMode::VelocityChange: velocity += force; break;
    }
    wakeUp();
}

void Rigidbody::addTorque(Vec3 torque, ForceMode mode) {
    // Unit inertia per mass: the game only spins small round drops.
    float m = mass > 0 ? mass : 1.0f;
    switch (mode) {
        case ForceMode::Force: torque_ += torque / m; break;
        case ForceMode::Acceleration: torque_ += torque; break;
        case ForceMode::Impulse: angularVelocity += torque / m; break;
        case ForceMode::VelocityChange: angularVelocity += torque; break;
    }
    wakeUp();
}

void Rigidbody::movePosition(Vec3 p) {
    if (isKinematic) {
        hasMove_ = true;
        movePos_ = p;
    } else {
        transform().setPosition(p);
    }
    wakeUp();
}

void Rigidbody::moveRotation(Quat q) {
    if (isKinematic) {
        hasTurn_ = true;
        moveRot_ = q;
    } else {
        transform().setRotation(q);
    }
    wakeUp();
}

void Rigidbody::wakeUp() {
    sleeping_ = false;
    stillSteps_ = 0;
}

void Rigidbody::sleep() {
    sleeping_ = true;
    velocity = Vec3(0);
    angularVelocity = Vec3(0);
    force_ = torque_ = Vec3(0);
}

void Rigidbody::reflect(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass);
    t.field("drag", &Rigidbody::drag);
    t.field("angularDrag", &Rigidbody::angularDrag);
    t.field("useGravity", &Rigidbody::useGravity);
    t.field("isKinematic", &Rigidbody::isKinematic);
    t.field("freezeRotationX", &Rigidbody::freezeRotationX);
    t.field("freezeRotationY", &Rigidbody::freezeRotationY);
    t.field("freezeRotationZ", &Rigidbody::freezeRotationZ);
    t.field("velocity", &Rigidbody::velocity);
    t.field("angularVelocity", &Rigidbody::angularVelocity);
    t.method("addForce", &Rigidbody::addForce);
    t.method("movePosition", &Rigidbody::movePosition);
    t.method("freezeRotation", &Rigidbody::freezeRotation);
    t.method("wakeUp", &Rigidbody::wakeUp);
    t.method("sleep", &Rigidbody::sleep);
    t.property("isSleeping", &Rigidbody::isSleeping);
}

void registerPhysicsTypes() {
    Registry& r = Registry::instance();
    r.addEnum<ForceMode>("ForceMode", {{"Force", 0}, {"Acceleration", 1}, {"Impulse", 2}, {"VelocityChange", 3}});
    r.add<PhysicsMaterial>();
    r.add<Rigidbody>();
    r.add<Collider>();
    r.add<BoxCollider>();
    r.add<SphereCollider>();
    r.add<CapsuleCollider>();
    r.add<MeshCollider>();
}

} // namespace engine
