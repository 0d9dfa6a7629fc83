#pragma once
// Every shop item of the game, and the selected item of each item type. The selection is
// written to the inventory's model file with each selection but not read back: after a restart
// nothing is selected until the player selects again.
#include <map>
#include <vector>

#include "flow/ZorazModel.h"
#include "platform/core/event.h"
#include "shop/ItemModel.h"
#include "shop/ItemType.h"

namespace Models {

class InventoryModel : public Kernel::ZorazModel {
    ENGINE_REFLECT(InventoryModel)
public:
    // In asset order; ties in the shop's rules go to the earlier item.
    std::vector<engine::AssetRef<ItemModel>> Items;
    std::map<ItemType, engine::AssetRef<ItemModel>> SelectedItems;
    // Raised after a selection has been recorded.
    engine::Event<ItemModel*> ItemSelectedEvent;

    void Reset() override { SelectedItems.clear(); }
    // Records `model` as the selection of its type, replacing the earlier one, then raises
    // ItemSelectedEvent. Does not write the file (the shop controller saves afterwards).
    void SaveSelectItem(ItemModel* model);
    // The selection of `type`, or null.
    ItemModel* GetSelectedItem(ItemType type) const;
};

} // namespace Models
