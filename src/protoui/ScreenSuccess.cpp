/*
 * Writes the level caption into an optional label, then shows the screen through the base class.
 */
#include "protoui/ScreenSuccess.h"

#include <string>

namespace QuorvelProtoUI::Core {

void ScreenSuccess::Show(int level) {
    if (engine::Label* l = levelText.get()) l->setText("Level " + std::to_string(level));
    ScreenBase::Show();
}

// The cast picks the overload with a level; the plain Show() is registered by the base.
void ScreenSuccess::reflect(engine::TypeBuilder<ScreenSuccess>& t) {
    t.base<ScreenBase>();
    t.fullName("QuorvelProtoUI.Core.ScreenSuccess");
    t.field("levelText", &ScreenSuccess::levelText);
    t.method("Show", static_cast<void (ScreenSuccess::*)(int)>(&ScreenSuccess::Show));
}

} // namespace QuorvelProtoUI::Core
