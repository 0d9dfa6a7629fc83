#pragma once
// Heap allocations made by this process so far, counted by the benchmark executable's own
// operator new (alloc_count.cpp), so a benchmark can report allocations per frame.
#include <cstddef>

namespace bench {

std::size_t allocationCount();
std::size_t allocatedBytes();

} // namespace bench
