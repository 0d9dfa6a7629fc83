/*
 * Starts the demo's widgets from known values and drives them from button presses through the
 * manager. Level and progress live here and are pushed to the widget, while the coin total is read
 * back from the counter.
 */
#include "protoui/ProtoUIDemoPanel.h"

#include "protoui/ProtoUIManager.h"

namespace QuorvelProtoUI::Core {

void ProtoUIDemoPanel::onStart() {
    ProtoUIManager* m = ProtoUIManager::Instance();
    if (!m) return;
    if (CoinCounter* c = m->Coins()) c->SetValue(0);
    if (LevelProgress* p = m->Progress()) {
        p->SetLevel(level_);
        p->SetProgress01(progress_, true);
    }
}

void ProtoUIDemoPanel::AddCoins(float amount) {
    ProtoUIManager* m = ProtoUIManager::Instance();
    // The counter holds the only total, so amounts add to whatever it shows now.
    if (CoinCounter* c = m ? m->Coins() : nullptr) c->SetValue(c->value() + amount, true);
}

void ProtoUIDemoPanel::StepProgress() {
    ProtoUIManager* m = ProtoUIManager::Instance();
    LevelProgress* p = m ? m->Progress() : nullptr;
    if (!p) return;
    if (progress_ >= 1) {
        progress_ = 0;
        p->SetLevel(++level_);
        // The instant call also sets the widget's last value to 0, so the tween below starts from
        // 0 and not from 1.
        p->SetProgress01(0, true);
    }
    progress_ += progressStep;
    // Stopping at exactly 1 shows a full bar before the level changes: a step of 0.4 gives 0.4,
    // 0.8, 1, then level 2 at 0.4.
    if (progress_ > 1) progress_ = 1;
    p->SetProgress01(progress_, false);
}

void ProtoUIDemoPanel::OnNextLevel() {
    if (ProtoUIManager* m = ProtoUIManager::Instance()) m->ShowMessage("Next level!", 2, 0.2f);
}

void ProtoUIDemoPanel::OnRestartLevel() {
    if (ProtoUIManager* m = ProtoUIManager::Instance()) m->ShowMessage("Try again!", 2, 0.2f);
}

void ProtoUIDemoPanel::reflect(engine::TypeBuilder<ProtoUIDemoPanel>& t) {
    t.fullName("QuorvelProtoUI.Core.ProtoUIDemoPanel");
    t.field("progressStep", &ProtoUIDemoPanel::progressStep);
    t.method("AddCoins", &ProtoUIDemoPanel::AddCoins);
    t.method("StepProgress", &ProtoUIDemoPanel::StepProgress);
    t.method("OnNextLevel", &ProtoUIDemoPanel::OnNextLevel);
    t.method("OnRestartLevel", &ProtoUIDemoPanel::OnRestartLevel);
    t.property("level", &ProtoUIDemoPanel::level);
    t.property("progress", &ProtoUIDemoPanel::progress);
}

} // namespace QuorvelProtoUI::Core
