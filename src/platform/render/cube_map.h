#pragma once
// A cube map: six square faces. Either filled on the CPU (a sky picture) or used as a render
// target that a camera bakes into (the scene's reflection source). Faces are in the order
// +X, -X, +Y, -Y, +Z, -Z, RGBA8, rows bottom to top; empty faces mean "GPU only".
#include <array>
#include <cstdint>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/render/upload_id.h"
#include "platform/reflect/registry.h"

namespace engine {

class CubeMap : public Asset {
    ENGINE_REFLECT(CubeMap)
public:
    int size = 128;  // edge length of each face in pixels
    std::array<std::vector<uint8_t>, 6> faces;
    unsigned version = 1;        // bump after changing faces
    unsigned bakeCount = 0;      // times a camera has rendered into this cube map
    unsigned long long uid = nextUploadId<CubeMap>();

    bool hasPixels() const {
        for (auto& f : faces)
            if (f.size() != static_cast<size_t>(size) * static_cast<size_t>(size) * 4) return false;
        return size > 0;
    }
    // Every face one colour (handy for tests and as a neutral reflection).
    void fill(Color c) {
        auto b = [](float v) { return static_cast<uint8_t>(v <= 0 ? 0 : v >= 1 ? 255 : v * 255.0f + 0.5f); };
        for (auto& f : faces) {
            f.resize(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
            for (size_t i = 0; i < f.size(); i += 4) { f[i] = b(c.r); f[i + 1] = b(c.g); f[i + 2] = b(c.b); f[i + 3] = b(c.a); }
        }
        ++version;
    }
};

} // namespace engine
