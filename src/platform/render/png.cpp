// The one place the image writer's implementation is compiled.
#include "platform/render/png.h"

#include <string_view>

#include "platform/core/log.h"
#include "platform/storage/storage.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#endif
#include <stb_image_write.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace engine {

namespace {
// Output callback for stb: `context` is the vector encodePng passes in. It appends rather than
// assigns, so output handed over in several pieces ends up in order.
void appendBytes(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size);
}
} // namespace

std::vector<uint8_t> encodePng(int w, int h, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out;
    // The signs are tested first because a negative int would become a huge size_t; the product is
    // taken in size_t, not int. A 2x3 picture needs exactly 24 bytes.
    if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) return out;
    // The stride w * 4 means rows without padding. Bytes appended before a failure are dropped, so
    // that empty means failure.
    if (!stbi_write_png_to_func(appendBytes, &out, w, h, 4, rgba.data(), w * 4)) out.clear();
    return out;
}

bool writePng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgba) {
    // Repeats encodePng's test to log a wrong size separately; after it, an empty result means the
    // encoder failed.
    if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * static_cast<size_t>(h) * 4) {
        logf(LogLevel::Error, "screenshot ", path, ": ", rgba.size(), " bytes do not make a ", w, "x", h,
             " RGBA picture");
        return false;
    }
    std::vector<uint8_t> png = encodePng(w, h, rgba);
    if (png.empty()) {
        logf(LogLevel::Error, "screenshot ", path, ": the PNG encoder failed");
        return false;
    }
    // Storage logs the reason when the file cannot be written.
    return Storage::writeFileAtomic(path, std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

} // namespace engine
