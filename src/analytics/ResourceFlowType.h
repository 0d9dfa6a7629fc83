#pragma once
#include <cstdint>

namespace Kernel::Analysis {

// Direction of a resource event: money coming in or going out.
enum class ResourceFlowType : int32_t { Source = 0, Sink = 1 };

} // namespace Kernel::Analysis
