#pragma once
// A vertical list that the player drags up and down. The items are the active children (with
// layout rectangles) of `content`; the list stacks them top to bottom at their own heights,
// `spacing` apart inside the padding, and stretches each to the list's width. A drag moves
// the items with the finger, never past the first or the last item. With clipChildren (the
// default) nothing under the list is drawn or hit outside the list's own rectangle, so items
// scrolled out of view can neither be seen nor pressed.
//
// A drag that starts on an item that takes drags itself (a slider) goes to that item.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/RowLayout.h"
#include "platform/ui/pointer.h"

namespace engine {

class ScrollList : public Component, public DragHandler, public LayoutController {
    ENGINE_REFLECT(ScrollList)
    ENGINE_COMPONENT_KIND(ScrollList, kKindScrollList)
    ENGINE_COMPONENT_INTERFACES(DragHandler, LayoutController)
public:
    Ref<RectLayout> content;  // empty: the first child with a layout rectangle
    Padding padding;
    float spacing = 0;
    bool clipChildren = true;

    // How far the list is scrolled down, in canvas units (0 shows the first item at the top).
    float scrollOffset() const { return offset_; }
    void setScrollOffset(float offset);
    // The largest offset: how much taller the items are than the list.
    float maxScrollOffset() const;
    // Height of the stacked items with the padding, in canvas units.
    float contentHeight() const { return contentHeight_; }

    void applyLayout() override;
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;

private:
    RectLayout* contentLayout() const;
    float viewHeight() const;
    float offset_ = 0;
    float contentHeight_ = 0;
    float dragStartOffset_ = 0;
    float dragStartY_ = 0;
};

} // namespace engine
