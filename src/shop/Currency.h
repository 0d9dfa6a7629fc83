#pragma once
#include <cstdint>

namespace Models {

// Currency of an item's price; carried as data, no rule reads it.
enum class Currency : int32_t { Soft = 0, Rewarded = 1 };

} // namespace Models
