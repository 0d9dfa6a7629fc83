#pragma once
// A TrueType font baked once into a glyph atlas (white glyphs, coverage in alpha) at a fixed
// pixel size; labels scale the glyph quads to their own size. Bundled fonts live under
// fonts/ in the data folder (DejaVu Sans, free licence, see fonts/LICENSE-DejaVu.txt).
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/assets/asset.h"
#include "platform/core/math.h"
#include "platform/core/result.h"
#include "platform/render/texture.h"

namespace engine {

class Font : public Asset {
public:
    // Glyphs are baked at this pixel height; metrics below are at this size.
    static constexpr float kBakeSize = 48.0f;
    static constexpr const char* kRegularPath = "fonts/DejaVuSans.ttf";
    static constexpr const char* kBoldPath = "fonts/DejaVuSans-Bold.ttf";

    struct Glyph {
        Vec2 uvMin, uvMax;  // in the atlas, origin bottom-left
        Vec2 offset;        // bottom-left corner relative to the pen on the baseline (y up)
        Vec2 size;          // quad size in pixels at kBakeSize
        float advance = 0;
    };

    Font();
    ~Font() override;
    // Bakes the atlas from a TrueType file's bytes; the problem says why the bytes are no
    // usable font.
    Result<void> loadFromMemory(std::string bytes);

    // The glyph for a code point; a missing one falls back to '?' (null only when even that
    // is missing).
    const Glyph* glyph(char32_t cp) const;
    float kerning(char32_t a, char32_t b) const;  // at kBakeSize
    float ascent() const { return ascent_; }      // above the baseline, positive
    float descent() const { return descent_; }    // below the baseline, negative
    float lineGap() const { return lineGap_; }
    float lineHeight() const { return ascent_ - descent_ + lineGap_; }
    const Texture& atlas() const { return atlas_; }

    // The bundled fonts from the data folder, loaded on first use; null (and one logged
    // error with the path and reason) when missing.
    static Font* regular();
    static Font* bold();
    // Asset loader for ".ttf" files.
    static Result<std::unique_ptr<Asset>> loadFile(const std::string& fullPath);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::unordered_map<char32_t, Glyph> glyphs_;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    Texture atlas_;
};

// Decodes UTF-8; malformed bytes become U+FFFD each.
std::u32string decodeUtf8(std::string_view s);

} // namespace engine
