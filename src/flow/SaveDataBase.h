#pragma once
// Record kept by the save manager. Dates are local date-times in ticks (100 ns since
// 0001-01-01), written as decimal text; empty means "not set".
#include <string>

#include "platform/reflect/registry.h"

namespace Kernel {

class SaveDataBase {
    ENGINE_REFLECT(SaveDataBase)
public:
    virtual ~SaveDataBase() = default;
    std::string startDate;
    std::string lastLaunchDate;
};

} // namespace Kernel
