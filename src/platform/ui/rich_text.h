#pragma once
// The small rich-text subset labels understand:
//   <color=#RRGGBB> or <color=#RRGGBBAA> ... </color>
//   <size=N> ... </size>        N in canvas units (label font size units)
//   <b> ... </b>
// Tags nest. Anything that is not one of these well-formed tags, and a closing tag with no
// open tag of its kind, is shown as plain text, so a stray '<' in a message never swallows
// the rest of it. Tags still open at the end simply run to the end.
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace engine {

struct TextStyle {
    Color color = Color::white();
    float size = 36;
    bool bold = false;
    bool operator==(const TextStyle&) const = default;
};

struct TextRun {
    std::string text;  // UTF-8, tags removed
    TextStyle style;
};

// Splits `text` into runs of one style each; neighbouring runs of the same style are merged.
std::vector<TextRun> parseRichText(std::string_view text, const TextStyle& base);

// The text without its tags.
std::string plainText(std::string_view text);

} // namespace engine
