/*
 * Registers SetValue on the abstract bar, which leaves the drawing to derived bars.
 */
#include "protoui/ProgressbarBase.h"

namespace QuorvelProtoUI::Core {

void ProgressbarBase::reflect(engine::TypeBuilder<ProgressbarBase>& t) {
    t.fullName("QuorvelProtoUI.Core.ProgressbarBase");
    t.method("SetValue", &ProgressbarBase::SetValue);
}

} // namespace QuorvelProtoUI::Core
