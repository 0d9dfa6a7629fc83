#pragma once
// The player's coins during a run and in the shop: banked money plus the coins of the level
// being played, in the short kilo format ("12K").
#include "platform/core/subscriptions.h"
#include "platform/ui/Label.h"
#include "screens/ZorazView.h"

class CoinCounterView : public Kernel::ZorazView {
    ENGINE_REFLECT(CoinCounterView)
public:
    engine::Ref<engine::Label> Text;

    void onStart() override;
    void onDestroy() override;
    void GameModelStateChangedEvent();
    // The argument is informative only: the text is rebuilt from the model's fields.
    void GameModelOnMoneyChangedEvent(int);

protected:
    void OnShow() override;

private:
    void refreshText();
    engine::Subscriptions following_;  // the model's events this screen follows
};
