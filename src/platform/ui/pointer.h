#pragma once
// Drags: a component that also derives from DragHandler receives the drag of a press that
// landed on its object or any object below it, once the pointer has moved further than the
// UI system's drag threshold. A press that turned into a drag produces no click.
#include "platform/core/component.h"

namespace engine {

class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onEndDrag(const PointerEvent&) {}
};

// Something that places child elements (layout groups, the page scroller). The UI system
// applies these parents first, before drawing and hit tests.
class LayoutController {
public:
    virtual ~LayoutController() = default;
    virtual void applyLayout() = 0;
};

} // namespace engine
