#pragma once
// The start menu. Its shop button is there only once the first level is behind the player
// (Level above 0); a press on the start area inside the View starts the run.
#include "platform/core/subscriptions.h"
#include "platform/ui/Button.h"
#include "screens/ZorazView.h"

namespace Views {

class StartView : public Kernel::ZorazView {
    ENGINE_REFLECT(StartView)
public:
    engine::Ref<engine::Button> ShopButton;

    void onStart() override;
    void onDestroy() override;
    void GameModelStateChangedEvent();
    // Bound to the shop button in scene data.
    void ShopButton_Clicked();

protected:
    void OnShow() override;

private:
    engine::Subscriptions following_;  // the model's events this screen follows
};

} // namespace Views
