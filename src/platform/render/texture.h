#pragma once
// CPU-side pictures. Renderers upload them on first use and again whenever `version` changes.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/assets/asset.h"

namespace engine {

class Texture : public Asset {
public:
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // RGBA8, rows bottom to top
    bool filterLinear = true;
    bool repeat = false;
    unsigned version = 1;         // bump after changing pixels
    unsigned long long uid = nextUid();

    void resize(int w, int h) {
        width = w;
        height = h;
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        ++version;
    }
    uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4]; }

private:
    // Atomic: the asset reading threads make pictures (PNGs and fonts of assets read ahead), and renderers tell uploads apart by uid.
    static unsigned long long nextUid() {
        static std::atomic<unsigned long long> n{0};
        return n.fetch_add(1, std::memory_order_relaxed) + 1;
    }
};

} // namespace engine
