/*
 * Registers size and color by name, the two values that a message's text options carry in data.
 */
#include "protoui/ProtoUIFontOptions.h"

namespace QuorvelProtoUI::Core {

void ProtoUIFontOptions::reflect(engine::TypeBuilder<ProtoUIFontOptions>& t) {
    t.fullName("QuorvelProtoUI.Core.ProtoUIFontOptions");
    t.field("size", &ProtoUIFontOptions::size);
    t.field("color", &ProtoUIFontOptions::color);
}

} // namespace QuorvelProtoUI::Core
