#include "screens/LoadingView.h"

namespace Views {

using Models::GameState;

void LoadingView::onCreate() {
    ZorazView::onCreate();
    if (GameModel) {
        GameModel->StateChangedEvent.add(this, &LoadingView::GameModelStateChangedEvent);
        subscribed_ = GameModel;
    }
}

void LoadingView::onDestroy() {
    if (subscribed_) subscribed_->StateChangedEvent.remove(this, &LoadingView::GameModelStateChangedEvent);
    subscribed_ = nullptr;
}

void LoadingView::GameModelStateChangedEvent() { showWhen(currentState() == GameState::Loading); }

void LoadingView::reflect(engine::TypeBuilder<LoadingView>& t) {
    t.fullName("Views.LoadingView");
    t.base<Kernel::ZorazView>();
    t.method("GameModelStateChangedEvent", &LoadingView::GameModelStateChangedEvent);
}

} // namespace Views
