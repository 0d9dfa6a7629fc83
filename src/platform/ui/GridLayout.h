#pragma once
// Places the active children that have a layout rectangle in a grid of equal cells (each
// child is sized to cellSize), rows filled left to right, top to bottom. constraintCount
// fixes the number of columns; 0 fits as many as the width allows (at least one).
// childAlignment places the whole block of cells inside the padding.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/ui/RowLayout.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/pointer.h"

namespace engine {

class GridLayout : public Component, public LayoutController {
    ENGINE_REFLECT(GridLayout)
    ENGINE_COMPONENT_KIND(GridLayout, kKindGridLayout)
    ENGINE_COMPONENT_INTERFACES(LayoutController)
public:
    Padding padding;
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    Alignment childAlignment = Alignment::UpperLeft;
    int constraintCount = 0;

    void applyLayout() override;
    // Columns used for the current width.
    int columns() const;
};

} // namespace engine
