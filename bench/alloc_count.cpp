// Replaces the global allocation functions of the benchmark executable with counting ones that
// forward to malloc. Only the benchmarks link this file; the game and the tests keep the
// library's allocator.
#include "alloc_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Constant-initialised, so allocations made by static constructors before main are counted
// correctly too. Relaxed atomics keep totals exact across threads, but impose no order between the
// two counters.
std::atomic<std::size_t> g_count{0};
// Sums the sizes callers asked for, before any rounding; deletes never subtract, so a caller
// measures a stretch of work by the difference between two readings.
std::atomic<std::size_t> g_bytes{0};

void* counted(std::size_t size, std::size_t align) {
    g_count.fetch_add(1, std::memory_order_relaxed);
    g_bytes.fetch_add(size, std::memory_order_relaxed);
    // malloc(0) may return null, which would be taken for a failure below. The request has already
    // been counted, as 0 bytes.
    if (size == 0) size = 1;
    void* p = nullptr;
    if (align <= alignof(std::max_align_t)) {
        p = std::malloc(size);
    } else {
        // aligned_alloc wants a size that is a multiple of the alignment: 100 bytes at alignment
        // 64 become 163 / 64 * 64 = 128.
        const std::size_t rounded = (size + align - 1) / align * align;
        p = std::aligned_alloc(align, rounded);
    }
    if (!p) throw std::bad_alloc();
    return p;
}
} // namespace

namespace bench {
std::size_t allocationCount() { return g_count.load(std::memory_order_relaxed); }
std::size_t allocatedBytes() { return g_bytes.load(std::memory_order_relaxed); }
} // namespace bench

void* operator new(std::size_t n) { return counted(n, 0); }
void* operator new[](std::size_t n) { return counted(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return counted(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return counted(n, static_cast<std::size_t>(a)); }
// Must not let an exception out, so the bad_alloc from counted becomes null; the failed request
// stays counted.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return counted(n, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return counted(n, 0);
    } catch (...) {
        return nullptr;
    }
}
// free takes memory from both malloc and aligned_alloc, and null, so every delete form can ignore
// its size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
