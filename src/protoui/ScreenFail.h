#pragma once
// The kit's level-failed screen with the reason of the failure.
#include <string>

#include "platform/ui/Label.h"
#include "protoui/ScreenBase.h"

namespace QuorvelProtoUI::Core {

class ScreenFail : public ScreenBase {
    ENGINE_REFLECT(ScreenFail)
public:
    engine::Ref<engine::Label> reasonText;

    using ScreenBase::Show;
    void Show(std::string reason);
};

} // namespace QuorvelProtoUI::Core
