/*
 * Moves a tab forward among its siblings when its button is pressed and colours its header by
 * whether it is now the last of them. The sibling order is the only record of which tab is in
 * front.
 */
#include "screens/TabView.h"

#include "platform/core/transform.h"

void TabView::onStart() {
    if (!AutoAddClickEvent || !TabButton) return;
    TabButton->onClick.add(this, &TabView::OnButton_Clicked);
    // Remembers the button the handler was really added to, so onDestroy removes it from that one
    // even if TabButton has changed, and from none if nothing was added.
    listening_ = TabButton;
}

void TabView::onDestroy() {
    if (engine::Button* b = listening_.get()) b->onClick.remove(this, &TabView::OnButton_Clicked);
}

void TabView::OnButton_Clicked() { transform().setSiblingIndex(transform().siblingIndex() + 1); }

bool TabView::IsOnTop() const {
    const engine::Transform* p = transform().parent();
    // With three siblings only index 2 is on top, as 2 + 1 equals 3. A tab without a parent has no
    // rivals and counts as on top.
    return !p || transform().siblingIndex() + 1 == static_cast<int>(p->childCount());
}

// Checked on every update because a press on another tab can change this one's place without any
// call to this one.
void TabView::onUpdate() {
    if (engine::Image* h = Header.get()) h->color = IsOnTop() ? ActiveColor : InactiveColor;
}

void TabView::reflect(engine::TypeBuilder<TabView>& t) {
    t.field("TabButton", &TabView::TabButton);
    t.field("AutoAddClickEvent", &TabView::AutoAddClickEvent);
    t.field("Header", &TabView::Header);
    t.field("ActiveColor", &TabView::ActiveColor);
    t.field("InactiveColor", &TabView::InactiveColor);
    t.property("IsOnTop", &TabView::IsOnTop);
    t.method("OnButton_Clicked", &TabView::OnButton_Clicked);
}
