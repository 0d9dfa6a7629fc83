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
#include "platform/core/world.h"
#include "platform/scene/scene_data.h"
#include "platform/ui/ui_types.h"
#include "screens/CoinCounterView.h"
#include "screens/LoadingView.h"
#include "screens/StartScreenPanel.h"
#include "screens/StartView.h"
#include "screens/WorldMarker.h"
#include "screens/WorldProgressBarView.h"
#include "screens/ZorazProgressBar.h"
#include "screens/ZorazUI.h"
#include "screens/ZorazView.h"
#include "util/IntRange.h"
#include "util/Range.h"

namespace app {

GameHooks& hooks() {
    static GameHooks h;
    return h;
}

void installFlowHooks();  // flow_hooks.cpp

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
    // Screens.
    r.add<Kernel::ZorazView>();
    r.add<Kernel::ZorazUI>();
    r.add<Views::LoadingView>();
    r.add<Views::StartView>();
    r.add<StartScreenPanel>();
    r.add<CoinCounterView>();
    r.add<ZorazProgressBar>();
    r.add<Views::WorldProgress::WorldMarker>();
    r.add<Views::WorldProgress::WorldProgressBarView>();
    hooks().viewVisible = [](const std::string& type) {
        engine::World* w = engine::World::current();
        return w && Kernel::ZorazView::isTypeVisible(*w, type);
    };

    installFlowHooks();
}

} // namespace app
