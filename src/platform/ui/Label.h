#pragma once
// A text label in the UI, with the rich-text tags of rich_text.h, drawn with the bundled
// fonts (regular, and bold for <b>). Text is laid out inside the layout rectangle: wrapped
// at spaces when `wrap` is set (a word longer than a line stays whole and overflows), and
// explicit line breaks ("\n") always break. Text is not clipped to the rectangle.
//
// Every change of the text through setText() to a different value writes a "text" trace
// record with the object's path and the new text; scene data filling the field does not.
#include <string>

#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/render/draw2d.h"
#include "platform/ui/RectLayout.h"
#include "platform/ui/rich_text.h"

namespace engine {

class Label : public Component {
    ENGINE_REFLECT(Label)
    ENGINE_COMPONENT_KIND(Label, kKindLabel)
public:
    std::string text;
    float fontSize = 36;  // canvas units
    Color color = Color::white();
    Alignment alignment = Alignment::MiddleCenter;
    bool wrap = true;
    bool richText = true;
    float lineSpacing = 1.0f;  // multiple of the font's line height
    bool raycastTarget = false;
    // The whole text in the bold face (as if wrapped in <b>), so code that rewrites the text
    // keeps the weight the scene gave it.
    bool bold = false;
    // A rim of `outlineColor` round every glyph, `outlineWidth` canvas units wide (0: none), so
    // the text reads on any background.
    Color outlineColor = Color::clear();
    float outlineWidth = 0;

    const std::string& getText() const { return text; }
    void setText(const std::string& value);
    void setColor(Color c) { color = c; }
    void setAlpha(float a) { color.a = a; }

    // Appends glyph quads (atlas texture) for the given frame, colour alpha times `alpha`.
    void buildQuads(DrawList2D& out, const UiFrame& frame, float alpha) const;
    // Width and height the text needs, in canvas units, laid out for `maxWidth` (canvas
    // units; <= 0 means one line per explicit break).
    Vec2 preferredSize(float maxWidth = 0) const;
};

// Lays out styled runs; shared by UI labels and by renderers drawing scene labels. Lengths
// in pixels (sizes of the runs times `pixelsPerUnit`). Emits quads relative to `rect`.
struct TextLayoutResult {
    std::vector<Quad2D> quads;  // in layout space; texture = the font atlas
    Vec2 size{0, 0};            // pixels
};
TextLayoutResult layoutText(const std::vector<TextRun>& runs, Rect rect, float pixelsPerUnit, Alignment align,
                            bool wrap, float lineSpacing);

} // namespace engine
