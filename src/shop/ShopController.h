#pragma once
// The rules over the inventory: listing the items of a type, picking the item that receives
// unlock progress, advancing it after a won level, offering, granting and selecting items.
// Items are never bought with coins. Each change is saved at once to the model it changed.
#include <string>
#include <vector>

#include "flow/ZorazController.h"
#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "shop/InventoryModel.h"
#include "shop/ItemModel.h"
#include "shop/ItemType.h"

namespace Controllers {
class GameController;
}
namespace Models {
class GameModel;
}

namespace Controllers {

class ShopController : public ZorazController {
    ENGINE_REFLECT(ShopController)
public:
    engine::Ref<GameController> gameController;  // found on creation
    engine::AssetRef<Models::GameModel> gameModel;  // the game controller's model
    engine::AssetRef<Models::InventoryModel> Model;

    // Finds the game controller, then loads the inventory and every item from their files.
    void onCreate() override;

    // Only a purchased item becomes the selection of its type; the inventory is saved then.
    void SaveSelectedItem(Models::ItemModel* itemModel);
    // The items of `type` by Order (stable: equal orders keep the inventory's order), as a new
    // list the caller may change.
    std::vector<Models::ItemModel*> Select(Models::ItemType type) const;
    // The unlockable, not yet unlocked item with the lowest UnlockOrder (the earlier one on a
    // tie), or null.
    Models::ItemModel* GetCurrentUnlockableItem() const;
    // Adds the current item's UnlockAmount to its progress (kept within 0..100) and saves it.
    void IncreaseUnlockProgress();
    // Marks the item owned, saves it, then selects it.
    void PurchaseItem(Models::ItemModel* item);
    // Marks the item as offered by the unlock screen and saves it.
    void SuggestUnlock(Models::ItemModel* item);
    // The first item, in inventory order, that is unlocked, not offered and not owned; or null.
    Models::ItemModel* GetLastUnlockedItemToShow() const;

    // The same operations for scenarios and the console, naming the item by its asset name.
    void SaveSelectedItem(std::string itemName);
    void PurchaseItem(std::string itemName);
    void SuggestUnlock(std::string itemName);
    // Asset name of the current unlockable item / the item to offer; empty when none.
    std::string CurrentUnlockableItemName() const;
    std::string LastUnlockedItemToShowName() const;

    // The item of Model.Items with this asset name, or null.
    Models::ItemModel* FindItem(const std::string& itemName) const;

private:
    std::vector<Models::ItemModel*> items() const;
};

} // namespace Controllers
