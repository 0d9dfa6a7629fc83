#pragma once
#include <cstdint>

namespace Models {

// The kind of a shop item. It has no named values: the item assets and the shop tabs that
// filter on it give each number its meaning (this game: 0 skins, 1 rings).
enum class ItemType : int32_t {};

} // namespace Models
