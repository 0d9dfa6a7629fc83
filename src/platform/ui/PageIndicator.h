#pragma once
// The dots under a page scroller: every active child of this object is one dot, in order;
// the dot of the current page gets activeColor (and activeScale), the others inactiveColor.
// Dots may be spawned at any time; the indicator follows on the next frame.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/ui/PageScroller.h"

namespace engine {

class PageIndicator : public Component {
    ENGINE_REFLECT(PageIndicator)
public:
    Ref<PageScroller> scroller;
    Color activeColor = Color::white();
    Color inactiveColor{1, 1, 1, 0.35f};
    float activeScale = 1.0f;

    void refresh();
    void onStart() override;
    void onLateFrame() override { refresh(); }
    void onDestroy() override;

private:
    void pageChanged(int) { refresh(); }
    PageScroller* subscribed_ = nullptr;
};

} // namespace engine
