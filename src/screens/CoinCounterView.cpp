/*
 * Keeps a coin label in step with the game model through event subscriptions held from the first
 * frame until destruction. State changes decide whether the screen is visible, while money changes
 * and each showing rebuild the text from the model's current fields.
 */
#include "screens/CoinCounterView.h"

#include "util/IntEx.h"

using Models::GameState;

void CoinCounterView::onStart() {
    // Without a model nothing is subscribed, so no event reaches this screen.
    if (!GameModel) return;
    following_.add(GameModel->StateChangedEvent, this, &CoinCounterView::GameModelStateChangedEvent);
    following_.add(GameModel->MoneyChangedEvent, this, &CoinCounterView::GameModelOnMoneyChangedEvent);
    // The label shows a sum, so a change of either part needs the same refresh: Money 500 and
    // LevelMoney 20 give 520, whichever of them changed last.
    following_.add(GameModel->LevelMoneyChangedEvent, this, &CoinCounterView::GameModelOnMoneyChangedEvent);
}

void CoinCounterView::onDestroy() {
    following_.clear();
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
