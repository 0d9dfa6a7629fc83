#pragma once
// Sits on the root of the screen hierarchy. HideAllViews() is an editing aid: it hides every
// screen on the active objects below the root at once while the layout is worked on. The
// running game never calls it.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace Kernel {

class ZorazUI : public engine::Component {
    ENGINE_REFLECT(ZorazUI)
public:
    void HideAllViews();
};

} // namespace Kernel
