#pragma once
// Drags: a component that also derives from DragHandler receives the drag of a press that
// landed on its object or any object below it, once the pointer has moved further than the
// UI system's drag threshold. A press that turned into a drag produces no click.
//
// Both mixins below are found by their kind bit (component_kind.h): a component deriving from
// one declares ENGINE_COMPONENT_INTERFACES(DragHandler, ...) in its class body (without it the
// class stays abstract and does not compile).
#include "platform/core/component.h"

namespace engine {

class DragHandler {
    ENGINE_INTERFACE_KIND(DragHandler, kKindDragHandler)
public:
    virtual ~DragHandler() = default;
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onEndDrag(const PointerEvent&) {}
};

// Something that places child elements (layout groups, the page scroller). The UI system
// applies these parents first, before drawing and hit tests.
class LayoutController {
    ENGINE_INTERFACE_KIND(LayoutController, kKindLayoutController)
public:
    virtual ~LayoutController() = default;
    virtual void applyLayout() = 0;
};

} // namespace engine
