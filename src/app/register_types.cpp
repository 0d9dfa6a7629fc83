// The one explicit list of reflected game types, called once at start-up.
#include "platform/anim/Animator.h"
#include "platform/anim/curve.h"
#include "platform/mesh/Deformable.h"
#include "platform/mesh/ParticleEmitter.h"
#include "platform/physics/PhysicsSystem.h"

namespace app {
void registerGameTypes() {
    engine::registerPhysicsTypes();
    engine::registerMeshTypes();
    engine::Registry::instance().add<engine::AnimationCurve>();
    engine::Registry::instance().add<engine::Animator>();
    engine::Registry::instance().add<engine::ParticleEmitter>();
}
} // namespace app
