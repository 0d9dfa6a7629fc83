/*
 * Shows itself exactly when a state change reports Loading and hides on a change to another state,
 * following the model from creation until destruction.
 */
#include "screens/LoadingView.h"

namespace Views {

using Models::GameState;

void LoadingView::onCreate() {
    // This override replaces the base's creation step, so that step is called explicitly, before
    // the model is used.
    ZorazView::onCreate();
    if (GameModel) {
        following_.add(GameModel->StateChangedEvent, this, &LoadingView::GameModelStateChangedEvent);
    }
}

void LoadingView::onDestroy() {
    following_.clear();
}

void LoadingView::GameModelStateChangedEvent() { showWhen(currentState() == GameState::Loading); }

void LoadingView::reflect(engine::TypeBuilder<LoadingView>& t) {
    t.fullName("Views.LoadingView");
    t.base<Kernel::ZorazView>();
    t.method("GameModelStateChangedEvent", &LoadingView::GameModelStateChangedEvent);
}

} // namespace Views
