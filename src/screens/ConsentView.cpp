#include "screens/ConsentView.h"

#include "flow/ZorazCore.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace Views {

void ConsentView::onStart() {
    Kernel::PlayerSettings* s = Kernel::PlayerSettings::find(world());
    if (s && s->Consent() == Models::ConsentState::Unknown) Show();
}

void ConsentView::answer(bool granted) {
    if (Kernel::PlayerSettings* s = Kernel::PlayerSettings::find(world())) s->SetConsent(granted);
    else engine::Log::error("ConsentView: there are no PlayerSettings in the scene; the answer is not kept");
    Hide();
    ZorazCore::Click(true, HapticTypes::Selection);
}

void ConsentView::Accept() { answer(true); }
void ConsentView::Decline() { answer(false); }

void ConsentView::reflect(engine::TypeBuilder<ConsentView>& t) {
    t.fullName("Views.ConsentView");
    t.base<Kernel::ZorazView>();
    t.method("Accept", &ConsentView::Accept);
    t.method("Decline", &ConsentView::Decline);
}

} // namespace Views
