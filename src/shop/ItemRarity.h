#pragma once
#include <cstdint>

namespace Models {

// Rarity class of a shop item; carried as data, no rule reads it.
enum class ItemRarity : int32_t { Common = 0, Uncommon = 1, Rare = 2, Epic = 3, Legendary = 4, Relic = 5 };

} // namespace Models
