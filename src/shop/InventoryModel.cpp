/*
 * Keeps one selected item per item type and announces each new selection; only SelectedItems
 * carries the save marker, Items does not.
 */
#include "shop/InventoryModel.h"

#include "flow/SaveMeAttribute.h"

namespace Models {

void InventoryModel::SaveSelectItem(ItemModel* model) {
    if (!model) return;
    engine::AssetRef<ItemModel> ref;
    ref.ptr = model;
    ref.path = model->assetPath;
    SelectedItems[model->Type] = ref;
    ItemSelectedEvent.raise(model);
}

// Uses find because operator[] would add an empty entry for a type without a selection, and cannot
// be called on a const map.
ItemModel* InventoryModel::GetSelectedItem(ItemType type) const {
    auto it = SelectedItems.find(type);
    return it == SelectedItems.end() ? nullptr : it->second.get();
}

void InventoryModel::reflect(engine::TypeBuilder<InventoryModel>& t) {
    t.fullName("Models.InventoryModel");
    t.base<Kernel::ZorazModel>();
    t.field("Items", &InventoryModel::Items);
    t.field("SelectedItems", &InventoryModel::SelectedItems).mark(Kernel::SaveMeAttribute::kMarker);
    t.method("Reset", &InventoryModel::Reset);
}

} // namespace Models
