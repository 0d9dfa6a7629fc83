/*
 * Lays pages side by side, each as large as the scroller, and slides the content rectangle left by
 * offset_. A drag sets the offset directly; releasing it or calling goToPage moves the offset to a
 * multiple of the stride, by tween or at once, with applyLayout run on each change. The indicator
 * listens for page changes and restyles its dots to match the current page.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/ui/RowLayout.h"
#include "platform/ui/Image.h"
#include "platform/ui/PageIndicator.h"
#include "platform/ui/PageScroller.h"

namespace engine {

void PageScroller::reflect(TypeBuilder<PageScroller>& t) {
    registerEaseNames();
    t.field("content", &PageScroller::content);
    t.field("pageSpacing", &PageScroller::pageSpacing);
    t.field("snapDuration", &PageScroller::snapDuration);
    t.field("snapEase", &PageScroller::snapEase);
    t.field("startPage", &PageScroller::startPage);
    t.method("goToPage", &PageScroller::goToPage);
    t.method("nextPage", &PageScroller::nextPage);
    t.method("previousPage", &PageScroller::previousPage);
    t.property("currentPage", &PageScroller::currentPage);
    t.property("pageCount", &PageScroller::pageCount);
}

RectLayout* PageScroller::contentLayout() const {
    if (RectLayout* c = content.get()) return c;
    for (Transform* ch : transform().children())
        if (RectLayout* r = ch->object().getComponent<RectLayout>()) return r;
    return nullptr;
}

std::vector<RectLayout*> PageScroller::pages() const {
    std::vector<RectLayout*> out;
    RectLayout* c = contentLayout();
    if (!c) return out;
    for (Transform* ch : c->transform().children()) {
        SceneObject& o = ch->object();
        if (!o.ownActive() || o.isDestroyed()) continue;
        if (RectLayout* r = o.getComponent<RectLayout>()) out.push_back(r);
    }
    return out;
}

int PageScroller::pageCount() const { return static_cast<int>(pages().size()); }

// Distance between the left edges of neighbouring pages, in canvas units; page i is at rest when
// offset_ is i times this.
float PageScroller::stride() const {
    UiFrame f = uiFrameOf(object());
    return f.rect.size().x / f.scale + pageSpacing;
}

void PageScroller::setOffset(float v) {
    offset_ = std::isfinite(v) ? v : 0.0f;
    applyLayout();
}

void PageScroller::applyLayout() {
    RectLayout* c = contentLayout();
    if (!c) return;
    UiFrame f = uiFrameOf(object());
    Vec2 page = f.rect.size() / f.scale;
    std::vector<RectLayout*> ps = pages();
    int n = static_cast<int>(ps.size());
    // A running drag is left alone, since onEndDrag chooses a page through goToPage, which clamps
    // the index.
    if (n > 0 && current_ >= n && !dragging_) {
        // Pages went away under the current one: settle on the last page.
        current_ = n - 1;
        offset_ = static_cast<float>(current_) * (page.x + pageSpacing);
        // Listeners run before this pass places the pages, but already see the new page and
        // offset.
        onPageChanged.raise(current_);
    }
    for (int i = 0; i < n; ++i) placeChild(*ps[static_cast<size_t>(i)], static_cast<float>(i) * (page.x + pageSpacing), 0, page);
    c->anchorMin = {0, 0};
    c->anchorMax = {0, 1};
    // With the pivot on the left edge, anchoredPosition.x is simply the negated offset.
    c->pivot = {0, 0.5f};
    // The last page has no gap after it: 3 pages of 300 with spacing 20 give 960 - 20 = 940. The
    // max covers zero pages, where only the negative spacing would remain.
    c->sizeOffset = {std::max(0.0f, static_cast<float>(n) * (page.x + pageSpacing) - pageSpacing), 0};
    c->anchoredPosition = {-offset_, 0};
}

void PageScroller::onStart() { goToPage(startPage, false); }

// Clamps the index, so nextPage-style calls past either end settle on the first or last page. The
// event is raised when an animated slide begins, not when it arrives; going to the page already
// current still snaps but raises nothing.
void PageScroller::goToPage(int index, bool animate) {
    int n = pageCount();
    if (n == 0) return;
    index = std::clamp(index, 0, n - 1);
    bool changed = index != current_;
    current_ = index;
    float target = static_cast<float>(index) * stride();
    // A snap still running would keep writing offset_ against the new target.
    snap_.kill(false);
    if (animate && snapDuration > 0 && Tweens::of(world())) {
        snap_ = Tweens::to(*this, [this] { return offset_; }, [this](float v) { setOffset(v); }, target, snapDuration)
                    .setEase(snapEase);
    } else {
        setOffset(target);
    }
    if (changed) onPageChanged.raise(current_);
}

void PageScroller::onBeginDrag(const PointerEvent& e) {
    // dragging_ stays false without pages, which makes onDrag and onEndDrag ignore the rest of the
    // gesture.
    if (pageCount() == 0) return;
    snap_.kill(false);
    dragging_ = true;
    dragStartOffset_ = offset_;
    dragStartX_ = e.position.x;
}

void PageScroller::onDrag(const PointerEvent& e) {
    if (!dragging_) return;
    UiFrame f = uiFrameOf(object());
    float maxOffset = std::max(0.0f, static_cast<float>(pageCount() - 1) * stride());
    // Moving the pointer left raises the offset: from 500 to 300 pixels at scale 2 adds 100 units.
    // The clamp stops the drag at the first and last page.
    setOffset(std::clamp(dragStartOffset_ - (e.position.x - dragStartX_) / f.scale, 0.0f, maxOffset));
}

void PageScroller::onEndDrag(const PointerEvent& e) {
    if (!dragging_) return;
    // Takes in the release position before rounding; it must come before dragging_ is cleared, or
    // onDrag would return at once.
    onDrag(e);
    dragging_ = false;
    float s = stride();
    // Rounds to the closer page: offset 170 with stride 320 is 0.53, so page 1.
    int nearest = s > 0 ? static_cast<int>(std::lround(offset_ / s)) : 0;
    goToPage(nearest, true);
}

// ---- PageIndicator --------------------------------------------------------------------------

void PageIndicator::reflect(TypeBuilder<PageIndicator>& t) {
    t.field("scroller", &PageIndicator::scroller);
    t.field("activeColor", &PageIndicator::activeColor);
    t.field("inactiveColor", &PageIndicator::inactiveColor);
    t.field("activeScale", &PageIndicator::activeScale);
    t.method("refresh", &PageIndicator::refresh);
}

void PageIndicator::onStart() {
    if (PageScroller* s = scroller.get()) {
        s->onPageChanged.add(this, &PageIndicator::pageChanged);
        subscribed_ = s;
    }
    // Picks up the current page even if it was set before the subscription above.
    refresh();
}

void PageIndicator::onDestroy() {
    // subscribed_ is a raw pointer, so it is used only while scroller still resolves to that same
    // object.
    if (subscribed_ && scroller.get() == subscribed_) subscribed_->onPageChanged.remove(this, &PageIndicator::pageChanged);
    subscribed_ = nullptr;
}

void PageIndicator::refresh() {
    PageScroller* s = scroller.get();
    // -1 matches no dot, so without a scroller all of them get the inactive look.
    int current = s ? s->currentPage() : -1;
    int i = 0;
    for (Transform* ch : transform().children()) {
        SceneObject& dot = ch->object();
        if (!dot.ownActive() || dot.isDestroyed()) continue;
        bool on = i == current;
        if (Image* img = dot.getComponentInChildren<Image>(true)) img->color = on ? activeColor : inactiveColor;
        // At exactly 1 the dots' own scales are left untouched.
        if (activeScale != 1.0f) {
            float k = on ? activeScale : 1.0f;
            ch->setLocalScale({k, k, 1});
        }
        // Skipped children do not count, just as pages() leaves out inactive pages, so dot and
        // page numbers line up.
        ++i;
    }
}

} // namespace engine
