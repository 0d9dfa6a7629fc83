// The one explicit list of reflected game types, called once at start-up. Each subsystem adds
// its types here and fills in the hooks it serves (see game_hooks.h).
#include "app/game_hooks.h"
#include "ads/Rewarded.h"
#include "ads/ZorazRewarded.h"
#include "effects/LightSettings.h"
#include "flow/GameController.h"
#include "flow/SaveData.h"
#include "flow/SaveManager.h"
#include "flow/Singleton.h"
#include "flow/ZorazController.h"
#include "flow/ZorazCore.h"
#include "flow/ZorazModel.h"
#include "flow/models/GameModel.h"
#include "flow/models/GlobalsModel.h"
#include "flow/models/VictoryModel.h"
#include "gameplay/Bubble.h"
#include "gameplay/Bubbles.h"
#include "gameplay/Camera_Controller.h"
#include "gameplay/Dirt_Part.h"
#include "gameplay/DragObject.h"
#include "gameplay/Finish.h"
#include "gameplay/Foam.h"
#include "gameplay/FoamDropPart.h"
#include "gameplay/FoamGrowth.h"
#include "gameplay/GameScore.h"
#include "gameplay/Gate.h"
#include "gameplay/Gate_Trigger.h"
#include "gameplay/GrassRenderer.h"
#include "gameplay/Player.h"
#include "gameplay/Player_Modifier.h"
#include "gameplay/Rotate.h"
#include "gameplay/Rotator.h"
#include "levels/LevelController.h"
#include "levels/SceneWrapper.h"
#include "levels/ZorazLoader.h"
#include "platform/anim/Animator.h"
#include "platform/anim/curve.h"
#include "platform/audio/audio.h"
#include "platform/haptics/haptics.h"
#include "platform/mesh/Deformable.h"
#include "platform/mesh/ParticleEmitter.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/reflect/registry.h"
#include "platform/render/register_render_types.h"
#include "platform/scene/scene_data.h"
#include "platform/ui/ui_types.h"
#include "screens/ZorazProgressBar.h"
#include "util/IntRange.h"
#include "util/Range.h"

namespace app {

GameHooks& hooks() {
    static GameHooks h;
    return h;
}

void installFlowHooks();  // flow_hooks.cpp
void installGameplayHooks();  // gameplay_hooks.cpp

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& r = engine::Registry::instance();
    // Engine modules.
    engine::registerRenderTypes();
    engine::registerPhysicsTypes();
    engine::registerMeshTypes();
    engine::registerAudioTypes();
    engine::registerHapticsTypes();
    engine::registerUiTypes();
    r.add<engine::AnimationCurve>();
    r.add<engine::Animator>();
    r.add<engine::ParticleEmitter>();
    // Utility value types.
    r.add<Utils::Range>();
    r.add<Utils::IntRange>();
    // Game flow.
    Models::registerGameStateNames();
    r.add<Kernel::ZorazModel>();
    r.add<Kernel::SaveDataBase>();
    r.add<Kernel::SaveData>();
    r.add<Kernel::SaveManager>();
    r.add<ZorazController>();
    r.add<ZorazCore>();
    r.add<Models::GameModel>();
    r.add<Models::GlobalsModel>();
    r.add<Models::VictoryModel>();
    // Levels.
    r.add<SceneWrapper>();
    r.add<ZorazLoader>();
    r.add<LevelController>();
    // Advertising.
    r.add<Kernel::Advertising::Rewarded>();
    r.add<Kernel::Advertising::ZorazRewarded>();
    // Controllers.
    r.add<Controllers::GameController>();
    // Effects.
    r.add<LightSettings>();
    // Gameplay.
    r.add<Player>();
    r.add<Foam>();
    r.add<FoamGrowth>();
    r.add<FoamDropPart>();
    r.add<Bubble>();
    r.add<Bubbles>();
    r.add<Dirt_Part>();
    r.add<Player_Modifier>();
    r.add<Gate>();
    r.add<Gate_Trigger>();
    r.add<Finish>();
    r.add<Camera_Controller>();
    r.add<GameScore>();
    r.add<Rotator>();
    r.add<Rotate>();
    r.add<DragObject>();
    r.add<GrassRenderer>();
    // Screens (the progress bar's placeholder until the screen lands).
    r.add<ZorazProgressBar>();

    installFlowHooks();
    installGameplayHooks();
}

} // namespace app
