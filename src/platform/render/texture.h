#pragma once
// CPU-side pictures. Renderers upload them on first use and again whenever `version` changes.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/render/upload_id.h"

namespace engine {

class Texture : public Asset {
public:
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // RGBA8, rows bottom to top
    bool filterLinear = true;
    bool repeat = false;
    unsigned version = 1;         // bump after changing pixels
    unsigned long long uid = nextUploadId<Texture>();

    void resize(int w, int h) {
        width = w;
        height = h;
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 0);
        ++version;
    }
    uint8_t* at(int x, int y) { return &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4]; }
};

} // namespace engine
