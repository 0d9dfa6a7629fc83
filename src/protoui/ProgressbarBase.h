#pragma once
// A bar that shows one value in 0..1; LevelProgress drives whichever bar scene data plugs in.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace QuorvelProtoUI::Core {

class ProgressbarBase : public engine::Component {
    ENGINE_REFLECT(ProgressbarBase)
public:
    virtual void SetValue(float v) = 0;
};

} // namespace QuorvelProtoUI::Core
