/*
 * Applies the shop's rules to the inventory and saves each change at once. Creation loads the
 * stored state; after that IncreaseUnlockProgress advances one item at a time, chosen by
 * GetCurrentUnlockableItem. An item that reaches 100 is returned by GetLastUnlockedItemToShow
 * until SuggestUnlock or PurchaseItem marks it. The overloads that take a name look the item up
 * and pass it to the pointer versions.
 */
#include "shop/ShopController.h"

#include <algorithm>

#include "flow/GameController.h"
#include "flow/SaveMeEx.h"
#include "flow/models/GameModel.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace Controllers {

using Models::ItemModel;

// Drops empty references and keeps inventory order, on which the tie rules below depend. Without a
// Model the list is empty, so the queries built on it find nothing.
std::vector<ItemModel*> ShopController::items() const {
    std::vector<ItemModel*> out;
    if (!Model) return out;
    for (const auto& ref : Model->Items)
        if (ref) out.push_back(ref.get());
    return out;
}

void ShopController::onCreate() {
    gameController.reset(world().findFirst<GameController>());
    if (gameController) gameModel = gameController->gameModel;
    if (!Model) {
        engine::Log::error("ShopController: no inventory is set (Model); the shop is empty");
        return;
    }
    Kernel::SaveMeEx::LoadMe(*Model);
    // The clamp turns a stored 250 into 100, which makes the item unlocked, and -5 into 0. The
    // corrected number is not written back here.
    for (ItemModel* item : items()) {
        Kernel::SaveMeEx::LoadMe(*item);
        // A file edited by hand may hold any number; the progress display expects a percentage.
        item->UnlockProgress = std::clamp(item->UnlockProgress, 0, 100);
    }
}

// Only an owned item can be selected; for others the call does nothing and the earlier selection
// stands.
void ShopController::SaveSelectedItem(ItemModel* itemModel) {
    if (!itemModel || !itemModel->IsPurchased || !Model) return;
    Model->SaveSelectItem(itemModel);
    Kernel::SaveMeEx::SaveMe(*Model);
}

std::vector<ItemModel*> ShopController::Select(Models::ItemType type) const {
    std::vector<ItemModel*> out;
    for (ItemModel* item : items())
        if (item->Type == type) out.push_back(item);
    // The stable sort keeps inventory order among equal Order values: A with 2, B with 1 and C
    // with 1 come out as B, C, A.
    std::stable_sort(out.begin(), out.end(), [](const ItemModel* a, const ItemModel* b) { return a->Order < b->Order; });
    return out;
}

// With UnlockOrder 3, 1 and 1 for A, B and C, the choice is B; once B is unlocked it is C, then A.
// Null when no unlockable item is left.
ItemModel* ShopController::GetCurrentUnlockableItem() const {
    ItemModel* best = nullptr;
    for (ItemModel* item : items()) {
        if (!item->Unlockable || item->IsUnlocked()) continue;
        // Strictly lower only: on a tie the earlier item in the inventory keeps the lead.
        if (!best || item->UnlockOrder < best->UnlockOrder) best = item;
    }
    return best;
}

void ShopController::IncreaseUnlockProgress() {
    ItemModel* item = GetCurrentUnlockableItem();
    if (!item) return;
    // Added in 64 bits so that a large UnlockAmount cannot overflow before the clamp. From 70, an
    // amount of 40 gives 110 and is stored as 100. The surplus 10 is not carried over; the next
    // call works on the next item.
    const int64_t next = static_cast<int64_t>(item->UnlockProgress) + item->UnlockAmount;
    item->UnlockProgress = static_cast<int32_t>(std::clamp<int64_t>(next, 0, 100));
    Kernel::SaveMeEx::SaveMe(*item);
}

// The flag must be set before SaveSelectedItem, which refuses items that are not owned. The item's
// file and the inventory's file are saved separately. Cost is not read here, so payment is not
// part of this step.
void ShopController::PurchaseItem(ItemModel* item) {
    if (!item) return;
    item->IsPurchased = true;
    Kernel::SaveMeEx::SaveMe(*item);
    SaveSelectedItem(item);
}

void ShopController::SuggestUnlock(ItemModel* item) {
    if (!item) return;
    item->UnlockSuggested = true;
    Kernel::SaveMeEx::SaveMe(*item);
}

// Returns the first match in inventory order, not the one unlocked most recently. The IsPurchased
// test also passes over default items, which Reset marks as owned.
ItemModel* ShopController::GetLastUnlockedItemToShow() const {
    for (ItemModel* item : items())
        if (item->IsUnlocked() && !item->UnlockSuggested && !item->IsPurchased) return item;
    return nullptr;
}

// Matches the asset's name exactly, not the ItemName field.
ItemModel* ShopController::FindItem(const std::string& itemName) const {
    for (ItemModel* item : items())
        if (item->assetName == itemName) return item;
    return nullptr;
}

namespace {
// An unknown name is logged here and gives null, which the pointer overloads ignore, so nothing
// changes in the shop.
ItemModel* named(const ShopController& shop, const std::string& itemName) {
    ItemModel* item = shop.FindItem(itemName);
    if (!item) engine::logf(engine::LogLevel::Error, "ShopController: no item named '", itemName, "' in the inventory");
    return item;
}
std::string nameOf(const ItemModel* item) { return item ? item->assetName : std::string(); }
} // namespace

void ShopController::SaveSelectedItem(std::string itemName) { SaveSelectedItem(named(*this, itemName)); }
void ShopController::PurchaseItem(std::string itemName) { PurchaseItem(named(*this, itemName)); }
void ShopController::SuggestUnlock(std::string itemName) { SuggestUnlock(named(*this, itemName)); }
// An empty string means that there is no such item.
std::string ShopController::CurrentUnlockableItemName() const { return nameOf(GetCurrentUnlockableItem()); }
std::string ShopController::LastUnlockedItemToShowName() const { return nameOf(GetLastUnlockedItemToShow()); }

void ShopController::reflect(engine::TypeBuilder<ShopController>& t) {
    using S = ShopController;
    t.fullName("Controllers.ShopController");
    t.base<ZorazController>();
    t.field("gameController", &S::gameController);
    t.field("gameModel", &S::gameModel);
    t.field("Model", &S::Model);
    // The casts pick the overload that takes a name; the bare member name would be ambiguous
    // between the two.
    t.method("SaveSelectedItem", static_cast<void (S::*)(std::string)>(&S::SaveSelectedItem));
    t.method("PurchaseItem", static_cast<void (S::*)(std::string)>(&S::PurchaseItem));
    t.method("SuggestUnlock", static_cast<void (S::*)(std::string)>(&S::SuggestUnlock));
    t.method("IncreaseUnlockProgress", &S::IncreaseUnlockProgress);
    t.method("CurrentUnlockableItemName", &S::CurrentUnlockableItemName);
    t.method("LastUnlockedItemToShowName", &S::LastUnlockedItemToShowName);
}

} // namespace Controllers
