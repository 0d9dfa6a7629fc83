#pragma once
#include <cstdint>

namespace Kernel::Analysis {

// Status of a progression event (a level started, completed or failed).
enum class ProgressionStatus : int32_t { Start = 0, Complete = 1, Fail = 2 };

} // namespace Kernel::Analysis
