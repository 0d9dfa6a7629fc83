/*
 * Returns an item to its starting state and registers its fields, separating the saved player
 * state from the design data by the save marker.
 */
#include "shop/ItemModel.h"

#include "flow/SaveMeAttribute.h"

namespace Models {

// Changes memory only; nothing is written to the item's file here. Design data stays untouched,
// and a default item still counts as unlocked at progress 0, because IsUnlocked also tests
// IsDefault.
void ItemModel::Reset() {
    UnlockProgress = 0;
    UnlockSuggested = false;
    ViewSelected = false;
    IsPurchased = IsDefault;
}

void ItemModel::reflect(engine::TypeBuilder<ItemModel>& t) {
    using Kernel::SaveMeAttribute;
    t.fullName("Models.ItemModel");
    t.base<Kernel::ZorazModel>();
    t.field("ItemName", &ItemModel::ItemName);
    t.field("Rarity", &ItemModel::Rarity);
    t.field("Type", &ItemModel::Type);
    t.field("Thumb", &ItemModel::Thumb);
    t.field("UnlockEmpty", &ItemModel::UnlockEmpty);
    t.field("UnlockFull", &ItemModel::UnlockFull);
    t.field("SkinMaterial", &ItemModel::SkinMaterial);
    t.field("Cost", &ItemModel::Cost);
    t.field("Currency", &ItemModel::Currency);
    t.field("RewardedDiscountPercent", &ItemModel::RewardedDiscountPercent);
    t.field("Order", &ItemModel::Order);
    t.field("IsDefault", &ItemModel::IsDefault);
    t.field("Unlockable", &ItemModel::Unlockable);
    t.field("UnlockOrder", &ItemModel::UnlockOrder);
    t.field("UnlockAmount", &ItemModel::UnlockAmount);
    // These three fields carry the save marker. A new field that has to survive a restart needs it
    // too; ViewSelected goes without it on purpose of being screen state.
    t.field("IsPurchased", &ItemModel::IsPurchased).mark(SaveMeAttribute::kMarker);
    t.field("UnlockSuggested", &ItemModel::UnlockSuggested).mark(SaveMeAttribute::kMarker);
    t.field("UnlockProgress", &ItemModel::UnlockProgress).mark(SaveMeAttribute::kMarker);
    t.field("ViewSelected", &ItemModel::ViewSelected);
    t.property("IsUnlocked", &ItemModel::IsUnlocked);
    t.method("Reset", &ItemModel::Reset);
}

} // namespace Models
