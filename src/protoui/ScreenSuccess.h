#pragma once
// The kit's level-completed screen: "Level N" and whatever scene data puts around it.
#include "platform/ui/Label.h"
#include "protoui/ScreenBase.h"

namespace QuorvelProtoUI::Core {

class ScreenSuccess : public ScreenBase {
    ENGINE_REFLECT(ScreenSuccess)
public:
    engine::Ref<engine::Label> levelText;

    using ScreenBase::Show;
    // The level as passed, no conversion from a zero-based index.
    void Show(int level);
};

} // namespace QuorvelProtoUI::Core
