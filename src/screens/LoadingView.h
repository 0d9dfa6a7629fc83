#pragma once
// Covers a level load. It subscribes on creation (not on its first frame like the other
// screens), so it already follows the state changes made before the first frame.
#include "platform/core/subscriptions.h"
#include "screens/ZorazView.h"

namespace Views {

class LoadingView : public Kernel::ZorazView {
    ENGINE_REFLECT(LoadingView)
public:
    void onCreate() override;
    void onDestroy() override;
    void GameModelStateChangedEvent();

private:
    engine::Subscriptions following_;  // the model's events this screen follows
};

} // namespace Views
