// The one explicit list of reflected game types, called once at start-up. Each subsystem adds
// its types here and fills in the hooks it serves (see game_hooks.h).
#include "app/game_hooks.h"
#include "effects/LightSettings.h"
#include "platform/anim/Animator.h"
#include "platform/anim/curve.h"
#include "platform/mesh/Deformable.h"
#include "platform/mesh/ParticleEmitter.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/reflect/registry.h"
#include "platform/render/register_render_types.h"

namespace app {

GameHooks& hooks() {
    static GameHooks h;
    return h;
}

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    // Engine modules.
    engine::registerRenderTypes();
    engine::registerPhysicsTypes();
    engine::registerMeshTypes();
    engine::Registry::instance().add<engine::AnimationCurve>();
    engine::Registry::instance().add<engine::Animator>();
    engine::Registry::instance().add<engine::ParticleEmitter>();
    // Effects.
    engine::Registry::instance().add<LightSettings>();
}

} // namespace app
