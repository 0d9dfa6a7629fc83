/*
 * Bakes a fixed set of characters from a TrueType file into one texture atlas, with metrics for
 * laying out text, and decodes UTF-8 into the code points used for lookup. Loading does all the
 * rasterizing up front; afterwards glyph lookups only read the table, while kerning still queries
 * the font data, which is therefore kept in memory. Glyph metrics and kerning are in pixels at the
 * bake size, so text of another size must scale them. The two bundled fonts come through the asset
 * system, with the type check remembered per asset.
 */
#include "platform/ui/Font.h"

#include <set>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/services.h"
#include "platform/scene/assets.h"
#include "platform/storage/storage.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_RECT_PACK_IMPLEMENTATION
#include <stb_rect_pack.h>
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb_truetype.h>
#pragma GCC diagnostic pop

namespace engine {

// `info` keeps a pointer into `bytes`, so both live and die together. The struct sits on the heap
// and is handed over by pointer, which keeps that address valid.
struct Font::Impl {
    std::string bytes;
    stbtt_fontinfo info{};
    float scale = 1;
};

// Defined here, where Impl is a complete type, because destroying the pointer to it needs the full
// definition.
Font::Font() = default;
Font::~Font() = default;

namespace {
constexpr int kAtlasSize = 1024;
}

// Steps that can fail come before the first write to a member, so a failed load leaves the font as
// it was.
Result<void> Font::loadFromMemory(std::string bytes) {
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    const auto* data = reinterpret_cast<const unsigned char*>(impl->bytes.data());
    // Reading the offset looks at the file header, so data shorter than 12 bytes is turned away
    // before the library touches it.
    int offset = impl->bytes.size() >= 12 ? stbtt_GetFontOffsetForIndex(data, 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&impl->info, data, offset)) {
        return fail("", "", "not a readable TrueType font");
    }
    impl->scale = stbtt_ScaleForPixelHeight(&impl->info, kBakeSize);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&impl->info, &asc, &desc, &gap);

    // Printable ASCII, Latin-1 and a few typographic signs.
    std::vector<int> cps;
    for (int c = 32; c <= 126; ++c) cps.push_back(c);
    for (int c = 160; c <= 255; ++c) cps.push_back(c);
    for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0xFFFD}) cps.push_back(c);

    std::vector<unsigned char> alpha(static_cast<size_t>(kAtlasSize) * kAtlasSize, 0);
    std::vector<stbtt_packedchar> packed(cps.size());
    stbtt_pack_context pc;
    // Stride 0 means tightly packed rows, and the padding of 1 pixel keeps linear filtering from
    // bleeding one glyph into its neighbour.
    if (!stbtt_PackBegin(&pc, alpha.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr)) {
        return fail("", "", "could not start the glyph atlas");
    }
    stbtt_pack_range range{};
    range.font_size = kBakeSize;
    range.array_of_unicode_codepoints = cps.data();
    range.num_chars = static_cast<int>(cps.size());
    range.chardata_for_range = packed.data();
    int ok = stbtt_PackFontRanges(&pc, data, 0, &range, 1);
    stbtt_PackEnd(&pc);
    if (!ok) {
        return fail("", "", "the glyphs do not fit the atlas");
    }

    atlas_.resize(kAtlasSize, kAtlasSize);
    atlas_.filterLinear = true;
    for (int y = 0; y < kAtlasSize; ++y)
        for (int x = 0; x < kAtlasSize; ++x) {
            // The packer writes rows top to bottom; textures hold them bottom to top.
            uint8_t* px = atlas_.at(x, kAtlasSize - 1 - y);
            // The colour is white throughout and the coverage goes into alpha, so a tint alone
            // decides the text colour.
            px[0] = px[1] = px[2] = 255;
            px[3] = alpha[static_cast<size_t>(y) * kAtlasSize + static_cast<size_t>(x)];
        }

    glyphs_.clear();
    const float inv = 1.0f / static_cast<float>(kAtlasSize);
    for (size_t i = 0; i < cps.size(); ++i) {
        const stbtt_packedchar& p = packed[i];
        // Index 0 means the font lacks the character. Leaving it out lets glyph() fall back to
        // '?', while U+FFFD is kept even then and shows the font's own missing-glyph shape.
        if (stbtt_FindGlyphIndex(&impl->info, cps[i]) == 0 && cps[i] != 0xFFFD) continue;
        Glyph g;
        // The packer's y runs downwards, so its bottom edge y1 becomes the lower texture
        // coordinate: rows 256 to 512 of 1024 give v from 0.5 to 0.75.
        g.uvMin = {p.x0 * inv, 1.0f - p.y1 * inv};
        g.uvMax = {p.x1 * inv, 1.0f - p.y0 * inv};
        // Offsets run downwards from the baseline in the packer and upwards here. With yoff -30
        // and yoff2 8, the quad starts 8 below the baseline and is 38 high.
        g.offset = {p.xoff, -p.yoff2};
        g.size = {p.xoff2 - p.xoff, p.yoff2 - p.yoff};
        g.advance = p.xadvance;
        glyphs_[static_cast<char32_t>(cps[i])] = g;
    }
    ascent_ = static_cast<float>(asc) * impl->scale;
    descent_ = static_cast<float>(desc) * impl->scale;
    lineGap_ = static_cast<float>(gap) * impl->scale;
    impl_ = std::move(impl);
    return {};
}

// Unknown characters get the '?' glyph; the result is null when that is absent too, as before any
// load.
const Font::Glyph* Font::glyph(char32_t cp) const {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return &it->second;
    it = glyphs_.find(U'?');
    return it != glyphs_.end() ? &it->second : nullptr;
}

// The library answers in unscaled font units; impl_->scale brings them to pixels at the bake size.
// Without a loaded font the answer is 0.
float Font::kerning(char32_t a, char32_t b) const {
    if (!impl_) return 0;
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b))) *
           impl_->scale;
}

Result<std::unique_ptr<Asset>> Font::loadFile(const std::string& fullPath) {
    // Fonts are game data, never saved: no queued save to wait for, and so any thread may bake.
    auto bytes = Storage::readUnsavedFile(fullPath);
    if (!bytes) return bytes.problem();
    auto f = std::make_unique<Font>();
    if (Result<void> baked = f->loadFromMemory(std::move(*bytes)); !baked) return baked.problem();
    return std::unique_ptr<Asset>(std::move(f));
}

namespace {
// What the last load of each bundled path gave, as an asset and as a font: labels ask for
// their font every frame and get the same asset back, so the type check is made once for it.
struct BundledFonts {
    const Asset* asset[2] = {};
    Font* font[2] = {};
};

Font* bundled(const char* path, int slot) {
    Result<Asset*> loaded = Assets::load(path);
    BundledFonts& known = Services::current().get<BundledFonts>();
    // The shortcut compares asset pointers, so a different asset under the same path is checked
    // afresh. An asset that is not a font is remembered as well, with a null font.
    if (loaded && *loaded && *loaded == known.asset[slot]) return known.font[slot];
    Font* f = loaded ? dynamic_cast<Font*>(*loaded) : nullptr;
    if (loaded && *loaded) {
        known.asset[slot] = *loaded;
        known.font[slot] = f;
    }
    if (!f) {
        // One message per missing font, not one per frame.
        static std::set<std::string> reported;
        if (reported.insert(path).second)
            logf(LogLevel::Error, "font ", Assets::fullPath(path), ": ", loaded ? std::string("not a font") : loaded.problem().reason,
                 "; labels using it draw nothing");
    }
    return f;
}
} // namespace

Font* Font::regular() { return bundled(kRegularPath, 0); }
Font* Font::bold() { return bundled(kBoldPath, 1); }

// Never fails: a byte that does not begin a valid sequence becomes one U+FFFD and decoding resumes
// at the next byte. The output never has more code points than the input has bytes, so the reserve
// is enough.
std::u32string decodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The leading bits give the length; 0 marks a stray continuation byte or an impossible
        // lead. C3 shifted right by 5 is 6, so two bytes.
        int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + static_cast<size_t>(len) > s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        bool good = true;
        for (int k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((c & 0xC0) != 0x80) { good = false; break; }
            // Each continuation byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 0x29 gives
            // 0xE9.
            cp = (cp << 6) | (c & 0x3F);
        }
        static constexpr char32_t kMinForLen[5] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, surrogates and values past the Unicode limit. C0 80 decodes to
        // 0, below the two-byte minimum 0x80, and so yields two U+FFFD, one per byte.
        if (!good || cp < kMinForLen[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<size_t>(len);
    }
    return out;
}

} // namespace engine
