#pragma once
// One shop tab: the items of one type on swipeable pages of ItemsPerPage cells, with a dot
// per page, and the selection of its items. The shop screen fills a tab the first time it is
// shown, refreshes its cells on every show and turns to the page of the selected item.
#include <memory>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/ui/PageScroller.h"
#include "shop/ItemModel.h"
#include "shop/ItemType.h"
#include "shop/ShopController.h"

namespace Views::Shop {

class ShopTabViewBase : public engine::Component {
    ENGINE_REFLECT(ShopTabViewBase)
public:
    engine::Ref<Controllers::ShopController> Controller;
    Models::ItemType ItemType{};
    int32_t ItemsPerPage = 6;
    engine::Ref<engine::SceneObject> Content;
    engine::Ref<engine::SceneObject> PaginatorContainer;
    engine::Ref<engine::PageScroller> ScrollContainer;
    engine::TemplateRef ItemViewTemplate;
    engine::TemplateRef PaginatorItemTemplate;
    engine::TemplateRef ShopPageViewTemplate;
    int32_t NumFakeItems = 0;  // debug setting: must be 0 in a release

    virtual void OnItemSelected(Models::ItemModel* item);

    // What the shop screen calls on each show: fill once, refresh, show and turn to the
    // selected item (the inventory's selection of this type, else the last one picked here).
    void ShowTab();
    bool Populated() const { return populated_; }
    Models::ItemModel* SelectedItem() const { return Selected; }

protected:
    void PopulateItems();
    void ClearItems();
    void Refresh();
    void SelectFindViewByModel(Models::ItemModel* item);
    void ScrollToItem(Models::ItemModel* item);

    Models::ItemModel* Selected = nullptr;

private:
    // Placeholders live as long as the tab: cells may still point at them until their
    // deferred destroy has run.
    std::vector<std::unique_ptr<Models::ItemModel>> placeholders_;
    bool populated_ = false;
};

} // namespace Views::Shop
