/*
 * Builds the pages of a shop tab from the controller's item list and keeps track of which item is
 * selected. ShowTab is the way in: it populates once, refreshes the cells, then marks the equipped
 * item and scrolls to it. A press takes the other direction, from the cell's Select to
 * OnItemSelected, which remembers the item and has the controller save it. Since refreshing a cell
 * removes its selection frame, marking comes after refreshing throughout.
 */
#include "screens/ShopTabViewBase.h"

#include "console/AssertAttribute.h"

#include <cmath>

#include "flow/ZorazCore.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/scene/scene_data.h"
#include "screens/ShopItemView.h"

namespace Views::Shop {

void ShopTabViewBase::ClearItems() {
    engine::SceneObject* content = Content.get();
    if (!content) return;
    // The loop walks its own copy of the child list, so destroying the children cannot disturb the
    // iteration.
    std::vector<engine::Transform*> kids = content->transform().children();
    for (engine::Transform* ch : kids) world().destroy(ch->object());
}

void ShopTabViewBase::PopulateItems() {
    // Set before the checks, so a tab with an incomplete setup reports its error once and is not
    // built again on the next show.
    populated_ = true;
    if (!Controller) {
        engine::logf(engine::LogLevel::Error, "ShopTabViewBase on '", object().path(), "': no Controller is set");
        return;
    }
    if (!Content || !ItemViewTemplate.valid() || !ShopPageViewTemplate.valid()) {
        engine::logf(engine::LogLevel::Error, "ShopTabViewBase on '", object().path(),
                     "': Content, ItemViewTemplate and ShopPageViewTemplate must be set");
        return;
    }
    // Also guards the division below, where ItemsPerPage is the divisor.
    if (ItemsPerPage < 1) {
        engine::logf(engine::LogLevel::Error, "ShopTabViewBase on '", object().path(), "': ItemsPerPage is ",
                     ItemsPerPage, "; it must be at least 1");
        return;
    }
    std::vector<Models::ItemModel*> list = Controller->Select(ItemType);
    for (int i = 0; i < NumFakeItems; ++i) {
        // Each placeholder is allocated on its own, so the pointers put into the list stay valid
        // while the vector grows.
        placeholders_.push_back(std::make_unique<Models::ItemModel>());
        list.push_back(placeholders_.back().get());
    }
    // Rounded up so that a partly filled last page is counted: 7 items at 6 per page give 1.17,
    // hence 2 pages, the second with one cell. The cast to double matters, as whole-number
    // division would give 1 and drop the seventh item. An empty list gives no page.
    const int pages = static_cast<int>(std::ceil(static_cast<double>(list.size()) / ItemsPerPage));
    size_t next = 0;
    for (int p = 0; p < pages; ++p) {
        engine::SceneObject* page = engine::spawnTemplate(world(), ShopPageViewTemplate, &Content->transform());
        if (!page) return;  // the template is broken: logged by the spawn
        // The index next runs on across pages while c starts again on each, so the items keep the
        // order of the list.
        for (int c = 0; c < ItemsPerPage && next < list.size(); ++c, ++next) {
            engine::SceneObject* cell = engine::spawnTemplate(world(), ItemViewTemplate, &page->transform());
            if (!cell) return;
            if (auto* view = cell->getComponent<ShopItemView>()) {
                view->Model.ptr = list[next];
                view->Model.path = list[next]->assetPath;
                // The cell was spawned before it had this model, so it is drawn again now.
                view->Refresh();
            } else {
                engine::logf(engine::LogLevel::Error, "ShopTabViewBase: the root of '", ItemViewTemplate.path,
                             "' has no ShopItemView");
            }
        }
        // The dots are optional: without a container or a template the pages are still built.
        if (PaginatorContainer && PaginatorItemTemplate.valid())
            engine::spawnTemplate(world(), PaginatorItemTemplate, &PaginatorContainer->transform());
    }
}

void ShopTabViewBase::Refresh() {
    for (ShopItemView* v : getComponentsInChildren<ShopItemView>(false)) v->Refresh();
}

void ShopTabViewBase::OnItemSelected(Models::ItemModel* item) {
    ZorazCore::Click(true, HapticTypes::Selection);
    // ShowTab falls back on this when the inventory names no selected item of the type.
    Selected = item;
    if (Controller) Controller->SaveSelectedItem(item);
}

// Refreshes all the cells found and only then selects the match, so the refresh cannot wipe the
// new frame. If several cells hold the item, the last one wins and Select runs once, with one
// click and one save. A null or unknown item leaves everything merely refreshed.
void ShopTabViewBase::SelectFindViewByModel(Models::ItemModel* item) {
    ShopItemView* last = nullptr;
    for (ShopItemView* v : getComponentsInChildren<ShopItemView>(false)) {
        v->Refresh();
        if (item && v->Model.get() == item) last = v;
    }
    if (last) last->Select();
}

void ShopTabViewBase::ScrollToItem(Models::ItemModel* item) {
    if (!item) return;
    for (ShopItemView* v : getComponentsInChildren<ShopItemView>(false)) {
        if (v->Model.get() != item) continue;
        // Cells are spawned directly under their page and pages directly under Content, so the
        // parent's sibling index serves as the page number. Any other child placed before the
        // pages in Content would shift it.
        engine::Transform* page = v->transform().parent();
        if (page && ScrollContainer) ScrollContainer->goToPage(page->siblingIndex(), false);
        return;
    }
}

void ShopTabViewBase::ShowTab() {
    if (!populated_) PopulateItems();
    // Must come before the marking below, because a cell's Refresh switches its selection frame
    // off.
    Refresh();
    Models::ItemModel* equipped = nullptr;
    if (Controller && Controller->Model) equipped = Controller->Model->GetSelectedItem(ItemType);
    if (!equipped) equipped = Selected;
    if (!equipped) return;
    // Marked quietly: opening the shop is no new choice, so no feedback and nothing saved.
    for (ShopItemView* v : getComponentsInChildren<ShopItemView>(false))
        if (v->Model.get() == equipped) v->ShowSelectionFrame();
    ScrollToItem(equipped);
}

void ShopTabViewBase::reflect(engine::TypeBuilder<ShopTabViewBase>& t) {
    t.fullName("Views.Shop.ShopTabViewBase");
    t.field("Controller", &ShopTabViewBase::Controller);
    t.field("ItemType", &ShopTabViewBase::ItemType);
    t.field("ItemsPerPage", &ShopTabViewBase::ItemsPerPage);
    t.field("Content", &ShopTabViewBase::Content);
    t.field("PaginatorContainer", &ShopTabViewBase::PaginatorContainer);
    t.field("ScrollContainer", &ShopTabViewBase::ScrollContainer);
    t.field("ItemViewTemplate", &ShopTabViewBase::ItemViewTemplate);
    t.field("PaginatorItemTemplate", &ShopTabViewBase::PaginatorItemTemplate);
    t.field("ShopPageViewTemplate", &ShopTabViewBase::ShopPageViewTemplate);
    // The marking ties the field to the value 0: any positive number adds that many placeholder
    // cells behind the real items.
    t.field("NumFakeItems", &ShopTabViewBase::NumFakeItems).mark(Kernel::Console::AssertAttribute(Kernel::Console::AssertionConditionType::Equals, 0));
    t.method("ShowTab", &ShopTabViewBase::ShowTab);
}

} // namespace Views::Shop
