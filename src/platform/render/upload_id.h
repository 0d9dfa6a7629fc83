#pragma once
// The ids renderers tell uploaded resources apart by: one counter per kind of resource (T),
// counting from 1. Atomic, since meshes, pictures and cube maps are made on the scene and asset
// reading threads as well as on the main thread.
#include <atomic>

namespace engine {

template <typename T>
unsigned long long nextUploadId() {
    static std::atomic<unsigned long long> n{0};
    return n.fetch_add(1, std::memory_order_relaxed) + 1;
}

} // namespace engine
