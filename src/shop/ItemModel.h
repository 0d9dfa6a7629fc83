#pragma once
// One shop item: design data set in its asset, plus the owned / offered / progress state that
// is saved in the item's own model file.
#include <cstdint>
#include <string>

#include "flow/ZorazModel.h"
#include "platform/assets/asset.h"
#include "platform/render/material.h"
#include "platform/render/texture.h"
#include "shop/Currency.h"
#include "shop/ItemRarity.h"
#include "shop/ItemType.h"

namespace Models {

class ItemModel : public Kernel::ZorazModel {
    ENGINE_REFLECT(ItemModel)
public:
    std::string ItemName;
    ItemRarity Rarity = ItemRarity::Common;
    ItemType Type{};
    engine::AssetRef<engine::Texture> Thumb;
    engine::AssetRef<engine::Texture> UnlockEmpty;
    engine::AssetRef<engine::Texture> UnlockFull;
    engine::AssetRef<engine::Material> SkinMaterial;
    int32_t Cost = 0;
    Models::Currency Currency = Models::Currency::Soft;
    int32_t RewardedDiscountPercent = 0;
    int32_t Order = 0;
    bool IsDefault = false;
    bool Unlockable = false;
    int32_t UnlockOrder = 0;
    int32_t UnlockAmount = 0;
    // Saved.
    bool IsPurchased = false;
    bool UnlockSuggested = false;
    int32_t UnlockProgress = 0;  // percent, 0 to 100
    // Highlighted in the shop screen; never saved.
    bool ViewSelected = false;

    // Complete progress, or owned from the start.
    bool IsUnlocked() const { return UnlockProgress >= 100 || IsDefault; }

    // Progress 0, not offered, not highlighted; owned exactly when it is a default item.
    void Reset() override;
};

} // namespace Models
