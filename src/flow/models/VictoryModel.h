/*
 * Holds a coin amount, MoneyEarned, which starts at zero and which Reset clears.
 */
#pragma once
#include <cstdint>

#include "flow/ZorazModel.h"

namespace Models {

class VictoryModel : public Kernel::ZorazModel {
    ENGINE_REFLECT(VictoryModel)
public:
    int32_t MoneyEarned = 0;
    void Reset() override { MoneyEarned = 0; }
};

} // namespace Models
