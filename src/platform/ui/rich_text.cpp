/*
 * Turns tagged text into runs of one style each in a single left-to-right scan. Plain stretches
 * are appended under the current style; an opening tag saves that style on a stack before changing
 * one field of it, and a closing tag brings the saved style back. A tag whose value does not parse
 * changes nothing and falls through to literal text.
 */
#include "platform/ui/rich_text.h"

#include <charconv>
#include <cmath>

#include "platform/core/number_text.h"

namespace engine {

namespace {

// Both digits must be consumed, so "1g" fails instead of giving 1. `out` is written only on
// success.
bool hexByte(std::string_view s, float& out) {
    unsigned v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
    out = static_cast<float>(v) / 255.0f;
    return true;
}

// Works on a copy, so `out` stays untouched on failure. With a base alpha of 0.5, #FF000080 ends
// at 128 / 255 * 0.5, about 0.25.
bool parseColor(std::string_view s, Color base, Color& out) {
    if (s.empty() || s[0] != '#' || (s.size() != 7 && s.size() != 9)) return false;
    Color c = base;
    c.a = 1;
    if (!hexByte(s.substr(1, 2), c.r) || !hexByte(s.substr(3, 2), c.g) || !hexByte(s.substr(5, 2), c.b)) return false;
    if (s.size() == 9 && !hexByte(s.substr(7, 2), c.a)) return false;
    // The label's own alpha (fades) still applies on top of the tag's.
    c.a *= base.a;
    out = c;
    return true;
}

bool parseSize(std::string_view s, float& out) {
    float v = 0;
    if (!parseNumber(s, v) || v <= 0) return false;
    out = v;
    return true;
}

enum class TagKind { Color, Size, Bold };

struct Open {
    TagKind kind;
    TextStyle before;
};

} // namespace

std::vector<TextRun> parseRichText(std::string_view text, const TextStyle& base) {
    std::vector<TextRun> runs;
    std::vector<Open> stack;
    TextStyle cur = base;
    auto append = [&](std::string_view piece) {
        if (piece.empty()) return;
        // An empty tag pair leaves `cur` as it was, so "a<b></b>c" still gives one run.
        if (!runs.empty() && runs.back().style == cur) runs.back().text.append(piece);
        else runs.push_back({std::string(piece), cur});
    };
    // Closing a tag restores the style from before it was opened; tags closed out of order
    // close everything opened after them too.
    auto close = [&](TagKind k) {
        // Searches from the innermost tag. In "<b><size=20>x</b>y" the </b> drops both entries and
        // y gets the base style; a later </size> finds nothing to close.
        for (size_t i = stack.size(); i-- > 0;) {
            if (stack[i].kind == k) {
                cur = stack[i].before;
                stack.resize(i);
                return true;
            }
        }
        return false;
    };

    size_t i = 0;
    while (i < text.size()) {
        size_t lt = text.find('<', i);
        if (lt == std::string_view::npos) {
            append(text.substr(i));
            break;
        }
        append(text.substr(i, lt - i));
        size_t gt = text.find('>', lt + 1);
        size_t nextLt = text.find('<', lt + 1);
        // In "a < b <b>c" the first '<' meets another '<' before any '>', so it is literal, and
        // resuming right after it lets the real tag be found.
        if (gt == std::string_view::npos || (nextLt != std::string_view::npos && nextLt < gt)) {
            append(text.substr(lt, 1));
            i = lt + 1;
            continue;
        }
        std::string_view tag = text.substr(lt + 1, gt - lt - 1);
        bool handled = false;
        if (tag == "b") {
            stack.push_back({TagKind::Bold, cur});
            cur.bold = true;
            handled = true;
        } else if (tag == "/b") {
            handled = close(TagKind::Bold);
        } else if (tag == "/color") {
            handled = close(TagKind::Color);
        } else if (tag == "/size") {
            handled = close(TagKind::Size);
        } else if (tag.substr(0, 6) == "color=") {
            Color c;
            // Alpha is scaled by `base`, not `cur`, so nested colour tags do not multiply each
            // other's alpha.
            if (parseColor(tag.substr(6), base.color, c)) {
                stack.push_back({TagKind::Color, cur});
                cur.color = c;
                handled = true;
            }
        } else if (tag.substr(0, 5) == "size=") {
            float s;
            if (parseSize(tag.substr(5), s)) {
                stack.push_back({TagKind::Size, cur});
                cur.size = s;
                handled = true;
            }
        }
        if (handled) {
            i = gt + 1;
        } else {
            append(text.substr(lt, 1));
            i = lt + 1;
        }
    }
    return runs;
}

std::string plainText(std::string_view text) {
    std::string out;
    for (const TextRun& r : parseRichText(text, TextStyle{})) out += r.text;
    return out;
}

} // namespace engine
