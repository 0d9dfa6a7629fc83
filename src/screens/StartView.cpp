/*
 * Shows the start menu while the game is in the StartMenu state and passes a press on the shop
 * button to the game controller. The screen follows the model's state event from onStart until
 * onDestroy.
 */
#include "screens/StartView.h"

#include "platform/core/log.h"

namespace Views {

using Models::GameState;

void StartView::onStart() {
    if (GameModel) {
        following_.add(GameModel->StateChangedEvent, this, &StartView::GameModelStateChangedEvent);
    }
}

void StartView::onDestroy() {
    following_.clear();
}

void StartView::GameModelStateChangedEvent() { showWhen(currentState() == GameState::StartMenu); }

void StartView::OnShow() {
    // Decided anew on each show and not in between: Level 0 hides the button, Level 1 shows it.
    // Without a model it is hidden too.
    if (engine::Button* b = ShopButton.get()) b->object().setActive(GameModel && GameModel->Level > 0);
}

void StartView::ShopButton_Clicked() {
    if (GameController) GameController->Shop();
    else engine::Log::error("StartView.ShopButton_Clicked: there is no game controller");
}

void StartView::reflect(engine::TypeBuilder<StartView>& t) {
    t.fullName("Views.StartView");
    t.base<Kernel::ZorazView>();
    t.field("ShopButton", &StartView::ShopButton);
    t.method("GameModelStateChangedEvent", &StartView::GameModelStateChangedEvent);
    t.method("ShopButton_Clicked", &StartView::ShopButton_Clicked);
}

} // namespace Views
