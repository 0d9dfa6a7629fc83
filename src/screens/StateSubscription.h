#pragma once
// A screen's subscription to the game model's state changes, kept as one member: start it in
// onEnable, stop it in onDisable. A screen destroyed without its onDisable (a world torn down
// whole) needs nothing more: the event drops handlers whose target is gone.
#include "flow/models/GameModel.h"

namespace Kernel {

template <typename T>
class StateSubscription {
public:
    using Handler = void (T::*)();
    void start(Models::GameModel* model, T* owner, Handler handler) {
        if (!model || model_) return;
        model->StateChangedEvent.add(owner, handler);
        model_ = model;
        owner_ = owner;
        handler_ = handler;
    }
    void stop() {
        if (model_) model_->StateChangedEvent.remove(owner_, handler_);
        model_ = nullptr;
    }

private:
    Models::GameModel* model_ = nullptr;
    T* owner_ = nullptr;
    Handler handler_ = nullptr;
};

} // namespace Kernel
