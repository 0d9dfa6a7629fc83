#include "screens/CoinCounterView.h"

#include "util/IntEx.h"

using Models::GameState;

void CoinCounterView::onStart() {
    if (!GameModel) return;
    GameModel->StateChangedEvent.add(this, &CoinCounterView::GameModelStateChangedEvent);
    GameModel->MoneyChangedEvent.add(this, &CoinCounterView::GameModelOnMoneyChangedEvent);
    GameModel->LevelMoneyChangedEvent.add(this, &CoinCounterView::GameModelOnMoneyChangedEvent);
    subscribed_ = GameModel;
}

void CoinCounterView::onDestroy() {
    if (!subscribed_) return;
    subscribed_->StateChangedEvent.remove(this, &CoinCounterView::GameModelStateChangedEvent);
    subscribed_->MoneyChangedEvent.remove(this, &CoinCounterView::GameModelOnMoneyChangedEvent);
    subscribed_->LevelMoneyChangedEvent.remove(this, &CoinCounterView::GameModelOnMoneyChangedEvent);
    subscribed_ = nullptr;
}

void CoinCounterView::GameModelStateChangedEvent() {
    GameState s = currentState();
    showWhen(s == GameState::Game || s == GameState::Shop);
}

void CoinCounterView::GameModelOnMoneyChangedEvent(int) { refreshText(); }

void CoinCounterView::OnShow() { refreshText(); }

void CoinCounterView::refreshText() {
    engine::Label* label = Text.get();
    if (!label || !GameModel) return;
    // The model's sums are not guarded; adding must not overflow into undefined behaviour.
    label->setText(Utils::IntEx::KiloFormat(Utils::IntEx::AddWrapping(GameModel->Money, GameModel->LevelMoney)));
}

void CoinCounterView::reflect(engine::TypeBuilder<CoinCounterView>& t) {
    t.base<Kernel::ZorazView>();
    t.field("Text", &CoinCounterView::Text);
    t.method("GameModelStateChangedEvent", &CoinCounterView::GameModelStateChangedEvent);
    t.method("GameModelOnMoneyChangedEvent", &CoinCounterView::GameModelOnMoneyChangedEvent);
}
