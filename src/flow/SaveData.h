/*
 * Extends the base record's two dates with progress fields that start at zero or empty.
 */
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "flow/SaveDataBase.h"

namespace Kernel {

class SaveData : public SaveDataBase {
    ENGINE_REFLECT(SaveData)
public:
    int32_t level = 0;
    int32_t coins = 0;
    std::vector<std::string> guns;
};

} // namespace Kernel
