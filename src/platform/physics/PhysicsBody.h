#pragma once
// A body moved by the physics step: gravity, forces, drag, contacts with static colliders
// (with restitution and friction) and simple pushes between bodies. A kinematic body is moved
// only by movePosition / moveRotation (or its transform) and pushes nothing, but still reaches
// trigger volumes. Bodies that stay almost still on a support fall asleep until something
// wakes them (a force, a velocity, a move, a push, or losing their support).
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/reflect/registry.h"

namespace engine {

enum class PushMode {
    Force,           // mass-scaled, spread over one physics step (the default)
    Acceleration,    // like Force, ignoring the mass
    Impulse,         // mass-scaled, all at once
    VelocityChange,  // all at once, ignoring the mass
};

class PhysicsBody : public Component {
    ENGINE_REFLECT(PhysicsBody)
    ENGINE_COMPONENT_KIND(PhysicsBody, kKindPhysicsBody)
public:
    float mass = 1.0f;
    float drag = 0.0f;          // linear damping per second
    float angularDrag = 0.05f;  // angular damping per second
    bool useGravity = true;
    bool isKinematic = false;
    bool freezeRotationX = false;
    bool freezeRotationY = false;
    bool freezeRotationZ = false;
    Vec3 velocity{0, 0, 0};         // world units per second
    Vec3 angularVelocity{0, 0, 0};  // radians per second, world axes

    void addForce(Vec3 force, PushMode mode = PushMode::Force);
    void addTorque(Vec3 torque, PushMode mode = PushMode::Force);
    // Moves a kinematic body at the next physics step (a dynamic body is placed there at once
    // and woken).
    void movePosition(Vec3 position);
    void moveRotation(Quat rotation);
    // All three rotation axes at once.
    void freezeRotation(bool on) { freezeRotationX = freezeRotationY = freezeRotationZ = on; }

    Vec3 position() const;
    bool isSleeping() const { return sleeping_; }
    void wakeUp();
    void sleep();


private:
    friend class PhysicsSystem;
    Vec3 force_{0};     // accumulated Force / Acceleration (as acceleration) for the next step
    Vec3 torque_{0};
    bool hasMove_ = false, hasTurn_ = false;
    Vec3 movePos_{0};
    Quat moveRot_{1, 0, 0, 0};
    bool sleeping_ = false;
    int stillSteps_ = 0;
    size_t stepIndex_ = 0;  // place in the physics step's body list (checked before use)
};

} // namespace engine
