/*
 * Writes the failure reason into an optional label and then shows the screen through the base
 * class.
 */
#include "protoui/ScreenFail.h"

namespace QuorvelProtoUI::Core {

void ScreenFail::Show(std::string reason) {
    if (engine::Label* l = reasonText.get()) l->setText(reason);
    // Comes after the text, so the screen does not open with the previous reason.
    ScreenBase::Show();
}

void ScreenFail::reflect(engine::TypeBuilder<ScreenFail>& t) {
    t.base<ScreenBase>();
    t.fullName("QuorvelProtoUI.Core.ScreenFail");
    t.field("reasonText", &ScreenFail::reasonText);
    t.method("Show", static_cast<void (ScreenFail::*)(std::string)>(&ScreenFail::Show));
}

} // namespace QuorvelProtoUI::Core
