/*
 * Puts the consent question on screen while the stored answer is still unknown, and writes the
 * player's choice to the settings. The first frame and every followed state change run the same
 * test, so storing an answer is what keeps the question closed afterwards.
 */
#include "screens/ConsentView.h"

#include "flow/ZorazCore.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace Views {

bool ConsentView::unanswered() {
    Kernel::PlayerSettings* s = Kernel::PlayerSettings::find(world());
    // Missing settings count as nothing to ask, so the question is not opened when there is no
    // place to keep the answer.
    return s && s->Consent() == Models::ConsentState::Unknown;
}

void ConsentView::onStart() {
    if (unanswered()) Show();
}

void ConsentView::onEnable() {
    if (GameModel) following_.add(GameModel->StateChangedEvent, this, &ConsentView::GameModelStateChangedEvent);
}
void ConsentView::onDisable() { following_.clear(); }

void ConsentView::GameModelStateChangedEvent() { showWhen(unanswered()); }

void ConsentView::answer(bool granted) {
    if (Kernel::PlayerSettings* s = Kernel::PlayerSettings::find(world())) s->SetConsent(granted);
    else engine::Log::error("ConsentView: there are no PlayerSettings in the scene; the answer is not kept");
    // The screen closes even if the answer could not be stored, so the player is not held here.
    Hide();
    ZorazCore::Click(true, HapticTypes::Selection);
}

void ConsentView::Accept() { answer(true); }
void ConsentView::Decline() { answer(false); }

void ConsentView::reflect(engine::TypeBuilder<ConsentView>& t) {
    t.fullName("Views.ConsentView");
    t.base<Kernel::ZorazView>();
    t.method("GameModelStateChangedEvent", &ConsentView::GameModelStateChangedEvent);
    t.method("Accept", &ConsentView::Accept);
    t.method("Decline", &ConsentView::Decline);
}

} // namespace Views
