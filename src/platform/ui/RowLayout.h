#pragma once
// Places the active children that have a layout rectangle in a row, left to right, each at
// its own size, `spacing` apart, inside the padding; childAlignment places the row as a whole
// and each child across the row's height.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/pointer.h"

namespace engine {

struct Padding {
    ENGINE_REFLECT(Padding)
public:
    float left = 0, right = 0, top = 0, bottom = 0;
};

// Puts `child` with its top-left corner at (x, y) below the parent's top-left corner, in
// canvas units, with the given size; used by the layout groups and the page scroller. The
// child's transform offset still applies on top (a tween may nudge a cell).
void placeChild(RectLayout& child, float x, float yDown, Vec2 size);

class RowLayout : public Component, public LayoutController {
    ENGINE_REFLECT(RowLayout)
    ENGINE_COMPONENT_KIND(RowLayout, kKindRowLayout)
    ENGINE_COMPONENT_INTERFACES(LayoutController)
public:
    Padding padding;
    float spacing = 0;
    Alignment childAlignment = Alignment::UpperLeft;

    void applyLayout() override;
};

} // namespace engine
