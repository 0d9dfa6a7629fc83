/*
 * Breaks styled text into lines, places a quad for each visible glyph, and draws or measures
 * labels with the result. A label's text becomes runs, the layout turns them into quads in
 * unrotated layout space, and drawing then maps those to the screen, with the rim ahead of the
 * text. Measuring goes through the same layout, so both follow the same breaking rules. The scene
 * label's field registration and text setter are here too, and share the trace helper.
 */
#include "platform/ui/Label.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/trace.h"
#include "platform/ui/Font.h"
#include "platform/ui/WorldLabel.h"

namespace engine {

namespace {

void traceText(const Component& c, const std::string& text) {
    Trace::record("text").add("obj", c.object().path()).add("text", text);
}

// Font, colour and scale are kept per glyph because one line can mix runs. The position is
// relative to the line's start; alignment is added only when quads are made.
struct PlacedGlyph {
    const Font* font;
    const Font::Glyph* glyph;
    char32_t cp;
    Color color;
    float scale;  // pixel size / bake size
    float x;      // pen position on the line
};

struct Line {
    std::vector<PlacedGlyph> glyphs;
    float width = 0;       // without trailing spaces
    float ascent = 0;      // pixels
    float height = 0;      // pixels (line advance)
};

// Only these two characters allow a wrap. Others, such as a no-break space, are treated as part of
// a word.
bool isSpace(char32_t c) { return c == U' ' || c == U'\t'; }

} // namespace

// Works in two passes, since alignment needs the final line widths and total height: the first
// breaks the runs into lines, the second places quads.
TextLayoutResult layoutText(const std::vector<TextRun>& runs, Rect rect, float ppu, Alignment align, bool wrap,
                            float lineSpacing) {
    TextLayoutResult result;
    float maxWidth = rect.size().x;
    std::vector<Line> lines(1);
    float defaultScale = 0;
    float pen = 0;
    char32_t prev = 0;
    const Font* prevFont = nullptr;

    // Spaces are skipped, so trailing ones add nothing, while inner ones still count through the
    // pen position of the glyphs after them.
    auto finishMetrics = [&](Line& l) {
        float w = 0;
        for (const PlacedGlyph& g : l.glyphs)
            if (!isSpace(g.cp)) w = std::max(w, g.x + g.glyph->advance * g.scale);
        l.width = w;
    };
    // The largest run decides a mixed line. Line spacing scales the height but not the ascent, so
    // it does not move the first baseline.
    auto noteMetrics = [&](Line& l, const Font* f, float scale) {
        l.ascent = std::max(l.ascent, f->ascent() * scale);
        l.height = std::max(l.height, f->lineHeight() * scale * lineSpacing);
    };

    for (const TextRun& run : runs) {
        const Font* font = run.style.bold ? Font::bold() : Font::regular();
        if (!font) font = Font::regular();
        if (!font) continue;
        // Size 24 at 2 pixels per unit gives 24 * 2 / 48 = 1, the baked size.
        float scale = run.style.size * ppu / Font::kBakeSize;
        if (defaultScale == 0) defaultScale = scale;
        for (char32_t cp : decodeUtf8(run.text)) {
            // Dropping the carriage return makes a "\r\n" pair a single break.
            if (cp == U'\r') continue;
            if (cp == U'\n') {
                // Gives a line holding nothing but the break a height of its own, from the run the
                // break belongs to.
                noteMetrics(lines.back(), font, scale);
                lines.emplace_back();
                pen = 0;
                prev = 0;
                continue;
            }
            const Font::Glyph* g = font->glyph(cp);
            if (!g) continue;
            // Pairs are kerned only within one font; a line break clears prev, so nothing is
            // kerned across it.
            if (prev && prevFont == font) pen += font->kerning(prev, cp) * scale;
            float adv = g->advance * scale;
            Line& line = lines.back();
            // Spaces may run past the edge without causing a wrap, and a line with no glyphs is
            // not broken, so a single wide glyph still gets placed.
            if (wrap && maxWidth > 0 && !isSpace(cp) && pen + adv > maxWidth && !line.glyphs.empty()) {
                // Break after the last space of the line; the word being written moves down.
                size_t cut = line.glyphs.size();
                while (cut > 0 && !isSpace(line.glyphs[cut - 1].cp)) --cut;
                if (cut > 0) {
                    // Glyphs [cut, end) are the word being written; they start the next line.
                    Line next;
                    // If the word starts at 80 and the pen is at 100, its first glyph moves to 0
                    // and the pen to 20. When the line ends in a space no glyph moves, and the
                    // shift is the whole pen, which returns to 0.
                    float shift = cut < line.glyphs.size() ? line.glyphs[cut].x : pen;
                    for (size_t k = cut; k < line.glyphs.size(); ++k) {
                        PlacedGlyph moved = line.glyphs[k];
                        moved.x -= shift;
                        next.glyphs.push_back(moved);
                        noteMetrics(next, moved.font, moved.scale);
                    }
                    pen -= shift;
                    // The old line must be trimmed before the push below, which may reallocate the
                    // vector and leave `line` dangling. That is also why the target line is
                    // fetched afresh afterwards.
                    line.glyphs.resize(cut);
                    lines.push_back(std::move(next));
                }
            }
            Line& target = lines.back();
            target.glyphs.push_back({font, g, cp, run.style.color, scale, pen});
            noteMetrics(target, font, scale);
            pen += adv;
            prev = cp;
            prevFont = font;
        }
    }

    const Font* base = Font::regular();
    float total = 0, widest = 0;
    for (Line& l : lines) {
        finishMetrics(l);
        // Covers a line that got no metrics, such as the empty one after a final break: it takes
        // the regular font at the first usable run's scale. Without such a run the height stays 0.
        if (l.height == 0 && base && defaultScale > 0) noteMetrics(l, base, defaultScale);
        total += l.height;
        widest = std::max(widest, l.width);
    }
    result.size = {widest, total};

    // Relies on the enumerators being listed in rows of three: LowerCenter is 7, so column 1 and
    // row 2.
    int col = static_cast<int>(align) % 3;
    int row = static_cast<int>(align) / 3;
    // The y axis points up, so this is the block's upper edge. For a rectangle from 0 to 100 and a
    // total of 40 it is 100, 70 or 40.
    float top = row == 0 ? rect.max.y : row == 1 ? rect.center().y + total * 0.5f : rect.min.y + total;
    float y = top;
    for (const Line& l : lines) {
        float baseline = y - l.ascent;
        float x0 = col == 0 ? rect.min.x : col == 1 ? rect.center().x - l.width * 0.5f : rect.max.x - l.width;
        for (const PlacedGlyph& g : l.glyphs) {
            if (isSpace(g.cp) || g.glyph->size.x <= 0 || g.glyph->size.y <= 0) continue;
            Vec2 mn(x0 + g.x + g.glyph->offset.x * g.scale, baseline + g.glyph->offset.y * g.scale);
            Vec2 mx = mn + g.glyph->size * g.scale;
            Quad2D q;
            q.pos[0] = mn; q.pos[1] = {mx.x, mn.y}; q.pos[2] = mx; q.pos[3] = {mn.x, mx.y};
            const Vec2& a = g.glyph->uvMin; const Vec2& b = g.glyph->uvMax;
            q.uv[0] = a; q.uv[1] = {b.x, a.y}; q.uv[2] = b; q.uv[3] = {a.x, b.y};
            q.color = g.color;
            // The quad keeps a pointer into the font, so the font must outlive the quads.
            q.texture = &g.font->atlas();
            result.quads.push_back(q);
        }
        y -= l.height;
    }
    return result;
}

void Label::reflect(TypeBuilder<Label>& t) {
    Registry::instance().add<RectLayout>();  // registers the Alignment names
    t.field("text", &Label::text);
    t.field("fontSize", &Label::fontSize);
    t.field("color", &Label::color);
    t.field("alignment", &Label::alignment);
    t.field("wrap", &Label::wrap);
    t.field("richText", &Label::richText);
    t.field("lineSpacing", &Label::lineSpacing);
    t.field("raycastTarget", &Label::raycastTarget);
    t.field("bold", &Label::bold);
    t.field("outlineColor", &Label::outlineColor);
    t.field("outlineWidth", &Label::outlineWidth);
    t.method("setText", &Label::setText);
    t.method("setAlpha", &Label::setAlpha);
}

void Label::setText(const std::string& value) {
    if (value == text) return;
    text = value;
    traceText(*this, text);
}

// Empty plain text gives no runs, for which the layout reports a size of zero.
static std::vector<TextRun> runsOf(const std::string& text, bool rich, const TextStyle& base) {
    if (rich) return parseRichText(text, base);
    if (text.empty()) return {};
    return {TextRun{text, base}};
}

void Label::buildQuads(DrawList2D& out, const UiFrame& frame, float alpha) const {
    if (text.empty()) return;
    Color c = color;
    c.a *= alpha;
    TextStyle base{c, fontSize, bold};
    TextLayoutResult r = layoutText(runsOf(text, richText, base), frame.rect, frame.scale, alignment, wrap, lineSpacing);
    if (outlineWidth > 0 && outlineColor.a > 0) {
        // Eight offset copies under the text make the rim.
        Color oc = outlineColor;
        oc.a *= alpha;
        // 0.7071 is about 1 / sqrt(2), which puts the diagonal copies at the same distance as the
        // straight ones.
        const float w = outlineWidth * frame.scale, d = w * 0.7071f;
        const Vec2 offsets[8] = {{w, 0}, {-w, 0}, {0, w}, {0, -w}, {d, d}, {-d, d}, {d, -d}, {-d, -d}};
        for (const Vec2& o : offsets)
            for (const Quad2D& q : r.quads) {
                Quad2D rim = q;
                // The rim fades with its glyph: a glyph at alpha 0.4 under a base of 0.8 gets half
                // the rim's alpha. A base alpha of 0 skips the division.
                rim.color = Color(oc.r, oc.g, oc.b, oc.a * (c.a > 0 ? q.color.a / c.a : 1.0f));
                // The offset is added before mapping, so the rim turns and scales with the
                // element.
                for (Vec2& p : rim.pos) p = frame.map(p + o);
                out.quads.push_back(rim);
            }
    }
    // Maps the positions in place, so it must follow the rim loop, which reads them unmapped.
    for (Quad2D& q : r.quads) {
        for (Vec2& p : q.pos) p = frame.map(p);
        out.quads.push_back(q);
    }
}

// At scale 1 pixels equal canvas units, so the size needs no conversion. The rectangle's zero
// height is harmless because height affects only placement, not the measured size.
Vec2 Label::preferredSize(float maxWidth) const {
    TextStyle base{color, fontSize, bold};
    Rect r{{0, 0}, {std::max(maxWidth, 0.0f), 0}};
    return layoutText(runsOf(text, richText, base), r, 1.0f, Alignment::UpperLeft, maxWidth > 0 && wrap,
                      lineSpacing).size;
}

void WorldLabel::reflect(TypeBuilder<WorldLabel>& t) {
    t.field("text", &WorldLabel::text);
    t.field("color", &WorldLabel::color);
    t.field("size", &WorldLabel::size);
    t.field("richText", &WorldLabel::richText);
    t.method("setText", &WorldLabel::setText);
}

// Only a differing value is stored and traced; writing the field directly leaves no record.
void WorldLabel::setText(const std::string& value) {
    if (value == text) return;
    text = value;
    traceText(*this, text);
}

} // namespace engine
