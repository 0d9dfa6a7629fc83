/*
 * Stacks the items inside the content rectangle and scrolls by shifting that rectangle as a whole.
 * Drags and setScrollOffset store a wanted offset and then run applyLayout, which measures the
 * items and limits the offset to what they allow. contentHeight_ is refreshed only there, so
 * maxScrollOffset relies on the last layout pass.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/ui/ScrollList.h"

namespace engine {

void ScrollList::reflect(TypeBuilder<ScrollList>& t) {
    t.field("content", &ScrollList::content);
    t.field("padding", &ScrollList::padding);
    t.field("spacing", &ScrollList::spacing);
    t.field("clipChildren", &ScrollList::clipChildren);
    t.method("setScrollOffset", &ScrollList::setScrollOffset);
    t.property("scrollOffset", &ScrollList::scrollOffset);
    t.property("maxScrollOffset", &ScrollList::maxScrollOffset);
}

RectLayout* ScrollList::contentLayout() const {
    if (RectLayout* c = content.get()) return c;
    for (Transform* ch : transform().children())
        if (RectLayout* r = ch->object().getComponent<RectLayout>()) return r;
    return nullptr;
}

float ScrollList::viewHeight() const {
    UiFrame f = uiFrameOf(object());
    return f.rect.size().y / f.scale;
}

float ScrollList::maxScrollOffset() const { return std::max(0.0f, contentHeight_ - viewHeight()); }

void ScrollList::setScrollOffset(float offset) {
    // NaN would pass through std::clamp in applyLayout and stay in offset_.
    offset_ = std::isfinite(offset) ? offset : 0.0f;
    applyLayout();
}

void ScrollList::applyLayout() {
    RectLayout* c = contentLayout();
    if (!c) return;
    UiFrame f = uiFrameOf(object());
    Vec2 view = f.rect.size() / f.scale;
    float width = std::max(0.0f, view.x - padding.left - padding.right);
    float y = padding.top;
    bool any = false;
    for (Transform* ch : c->transform().children()) {
        SceneObject& o = ch->object();
        if (!o.ownActive() || o.isDestroyed()) continue;
        RectLayout* item = o.getComponent<RectLayout>();
        if (!item) continue;
        float h = item->height();
        placeChild(*item, padding.left, y, {width, h});
        y += h + spacing;
        any = true;
    }
    // The last item has added one gap too many. Padding 10 and 10, spacing 5 and heights 40 and 60
    // give y = 120, so the height is 115 + 10 = 125; a view of 100 can then scroll by 25.
    contentHeight_ = (any ? y - spacing : y) + padding.bottom;
    offset_ = std::clamp(offset_, 0.0f, std::max(0.0f, contentHeight_ - view.y));
    c->anchorMin = {0, 0};
    c->anchorMax = {1, 1};
    c->pivot = {0.5f, 0.5f};
    c->sizeOffset = {0, 0};
    // Layout y points up, so a positive offset lifts the content and brings lower items into view.
    c->anchoredPosition = {0, offset_};
}

void ScrollList::onBeginDrag(const PointerEvent& e) {
    // onDrag measures from this start, not from the previous event, so rounding does not build up.
    dragStartOffset_ = offset_;
    dragStartY_ = e.position.y;
}

void ScrollList::onDrag(const PointerEvent& e) {
    float scale = uiFrameOf(object()).scale;
    if (scale <= 0) return;
    // Pixels run bottom-up: moving the finger up scrolls further down the list.
    setScrollOffset(dragStartOffset_ + (e.position.y - dragStartY_) / scale);
}

} // namespace engine
