// The one explicit list of reflected game types, called once at start-up.
#include "ads/Rewarded.h"
#include "ads/ZorazRewarded.h"
#include "flow/GameController.h"
#include "flow/SaveData.h"
#include "flow/ZorazController.h"
#include "flow/ZorazCore.h"
#include "flow/SaveManager.h"
#include "flow/ZorazModel.h"
#include "flow/models/GameModel.h"
#include "flow/models/GlobalsModel.h"
#include "flow/models/VictoryModel.h"
#include "levels/LevelController.h"
#include "levels/SceneWrapper.h"
#include "levels/ZorazLoader.h"
#include "platform/audio/audio.h"
#include "platform/haptics/haptics.h"
#include "platform/reflect/registry.h"
#include "util/IntRange.h"
#include "util/Range.h"

namespace app {
void registerGameTypes() {
    auto& r = engine::Registry::instance();
    // Engine modules.
    engine::registerAudioTypes();
    engine::registerHapticsTypes();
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
}
} // namespace app
