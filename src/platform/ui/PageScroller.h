#pragma once
// Horizontal pages that the player swipes through one at a time. The pages are the active
// children (with layout rectangles) of `content`; the scroller sizes each page to its own
// rectangle and lines them up left to right, `pageSpacing` apart. A drag moves the pages
// with the finger; releasing snaps to the nearest page with a short tween. goToPage moves
// there by code, animated or at once. onPageChanged is raised with the new index whenever
// the current page changes (at the moment the move is decided, not when the tween ends).
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/reflect/registry.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/pointer.h"

namespace engine {

class PageScroller : public Component, public DragHandler, public LayoutController {
    ENGINE_REFLECT(PageScroller)
    ENGINE_COMPONENT_INTERFACES(DragHandler, LayoutController)
public:
    Ref<RectLayout> content;  // empty: the first child with a layout rectangle
    float pageSpacing = 0;
    float snapDuration = 0.25f;
    Ease snapEase = Ease::OutCubic;
    int startPage = 0;

    Event<int> onPageChanged;

    int currentPage() const { return current_; }
    int pageCount() const;
    void goToPage(int index, bool animate = true);
    void nextPage() { goToPage(current_ + 1); }
    void previousPage() { goToPage(current_ - 1); }
    // How far the pages are scrolled, in canvas units (0 shows the first page).
    float scrollOffset() const { return offset_; }
    bool isDragging() const { return dragging_; }

    void applyLayout() override;
    void onStart() override;
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;

private:
    RectLayout* contentLayout() const;
    std::vector<RectLayout*> pages() const;
    float stride() const;
    void setOffset(float v);
    float offset_ = 0;
    int current_ = 0;
    bool dragging_ = false;
    float dragStartOffset_ = 0;
    float dragStartX_ = 0;
    TweenHandle snap_;
};

} // namespace engine
