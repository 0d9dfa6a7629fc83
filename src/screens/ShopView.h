#pragma once
// The shop screen, opened from the start menu and closed back to it. Each show fills its tabs
// the first time, refreshes their cells and turns each tab to its selected item.
#include "platform/core/subscriptions.h"
#include "screens/ZorazView.h"

class ShopView : public Kernel::ZorazView {
    ENGINE_REFLECT(ShopView)
public:
    void onStart() override;
    void onDestroy() override;
    void GameModelStateChangedEvent();
    void Refresh() {}
    // Bound to the close button.
    void ButtonClose_Clicked();

protected:
    void OnShow() override;

private:
    engine::Subscriptions following_;  // the model's events this screen follows
};
