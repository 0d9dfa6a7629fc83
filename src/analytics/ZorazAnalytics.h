#pragma once
// Bridges the game states to the analytics events: level starts, completions and failures,
// and the tutorial steps. It keeps no state and acts only through its state handler.
#include "analytics/Analytics.h"
#include "flow/Singleton.h"
#include "platform/assets/asset.h"

namespace Models {
class GameModel;
}

namespace Kernel::Analysis {

class ZorazAnalytics : public Singleton<ZorazAnalytics> {
    ENGINE_REFLECT(ZorazAnalytics)
public:
    engine::AssetRef<Models::GameModel> gameModel;  // taken from the game controller
    engine::Ref<Kernel::Analysis::Analytics> Analytics;

    void onCreate() override;
    void onDestroy() override;

private:
    void GameModelStateChangedEvent();
    Models::GameModel* subscribedTo_ = nullptr;
};

} // namespace Kernel::Analysis
