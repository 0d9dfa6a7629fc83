#include "screens/TabView.h"

#include "platform/core/transform.h"

void TabView::onStart() {
    if (!AutoAddClickEvent || !TabButton) return;
    TabButton->onClick.add(this, &TabView::OnButton_Clicked);
    listening_ = TabButton;
}

void TabView::onDestroy() {
    if (engine::Button* b = listening_.get()) b->onClick.remove(this, &TabView::OnButton_Clicked);
}

void TabView::OnButton_Clicked() { transform().setSiblingIndex(transform().siblingIndex() + 1); }

void TabView::reflect(engine::TypeBuilder<TabView>& t) {
    t.field("TabButton", &TabView::TabButton);
    t.field("AutoAddClickEvent", &TabView::AutoAddClickEvent);
    t.method("OnButton_Clicked", &TabView::OnButton_Clicked);
}
