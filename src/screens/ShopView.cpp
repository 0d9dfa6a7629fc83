/*
 * Shows the shop while the game is in the Shop state and has every tab it finds prepare itself on
 * each show. The state change event is the only thing here that shows or hides the screen; the
 * close button just asks the game controller for the start menu.
 */
#include "screens/ShopView.h"

#include "flow/ZorazCore.h"
#include "platform/core/log.h"
#include "screens/ShopTabViewBase.h"

using Models::GameState;

void ShopView::onStart() {
    if (GameModel) {
        following_.add(GameModel->StateChangedEvent, this, &ShopView::GameModelStateChangedEvent);
    }
}

// The subscription lasts from onStart to onDestroy and is not tied to showing or hiding, so a
// hidden shop still hears the change that opens it.
void ShopView::onDestroy() {
    following_.clear();
}

void ShopView::GameModelStateChangedEvent() { showWhen(currentState() == GameState::Shop); }

void ShopView::OnShow() {
    // Tabs behind the front one are active too (they are only drawn under it).
    for (auto* tab : getComponentsInChildren<Views::Shop::ShopTabViewBase>(false)) tab->ShowTab();
}

void ShopView::ButtonClose_Clicked() {
    ZorazCore::Click(true, HapticTypes::Success);
    if (GameController) GameController->StartMenu();
    else engine::Log::error("ShopView: there is no game controller to return to the start menu");
}

void ShopView::reflect(engine::TypeBuilder<ShopView>& t) {
    t.base<Kernel::ZorazView>();
    t.method("GameModelStateChangedEvent", &ShopView::GameModelStateChangedEvent);
    t.method("Refresh", &ShopView::Refresh);
    t.method("ButtonClose_Clicked", &ShopView::ButtonClose_Clicked);
}
