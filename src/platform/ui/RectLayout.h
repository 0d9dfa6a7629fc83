#pragma once
// The layout rectangle of a UI element: where it sits inside its parent's rectangle.
//
// The usual anchored model: anchorMin / anchorMax are fractions of the parent rectangle; when
// they are equal the element has a fixed size (sizeOffset), when they differ it stretches with
// the parent and sizeOffset is added to the stretched size. pivot is the fraction of the
// element's own rectangle that sits at the anchor point + anchoredPosition. All lengths are in
// canvas units (the canvas scales them to pixels); screen rectangles are in pixels with the
// origin at the bottom-left.
//
// The object's transform adds to this: its local position (x, y) is an extra offset in canvas
// units on top of anchoredPosition (so position tweens and code that nudges local positions
// move UI elements too), and its local scale (x, y) and rotation about Z act about the pivot
// and carry over to the children. The layout rectangle ignores scale and rotation; the screen
// corners include them.
#include <array>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/reflect/registry.h"

namespace engine {

class Canvas;

// Where something sits inside a box: text in its label, children in their layout group.
enum class Alignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

struct Rect {
    Vec2 min{0, 0};
    Vec2 max{0, 0};
    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

// What an element needs to place itself and its children: its rectangle in layout space
// (pixels, before scale and rotation), the map from layout space to the screen, and the
// canvas scale (pixels per canvas unit).
struct UiFrame {
    Rect rect;
    glm::mat3 toScreen{1.0f};
    float scale = 1.0f;
    Canvas* canvas = nullptr;
    Vec2 map(Vec2 p) const { return Vec2(toScreen * glm::vec3(p, 1.0f)); }
    // Screen point back into layout space; false when the element is scaled to nothing.
    bool unmap(Vec2 screen, Vec2& out) const;
    bool containsScreenPoint(Vec2 screen) const {
        Vec2 p;
        return unmap(screen, p) && rect.contains(p);
    }
};

// The frame of any object in a UI hierarchy: its own rectangle when it has a RectLayout, the
// canvas area when it carries the canvas, else its parent's frame (objects without a layout
// rectangle simply pass their parent's rectangle on). Outside any canvas the screen is the
// parent rectangle and one unit is one pixel.
UiFrame uiFrameOf(const SceneObject& obj);

class RectLayout : public Component {
    ENGINE_REFLECT(RectLayout)
    ENGINE_COMPONENT_KIND(RectLayout, kKindRectLayout)
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 sizeOffset{100, 100};
    Vec2 anchoredPosition{0, 0};

    // Size in canvas units.
    Vec2 size() const;
    float width() const { return size().x; }
    float height() const { return size().y; }
    // Rectangle in pixels before scale and rotation.
    Rect layoutRect() const { return uiFrameOf(object()).rect; }
    // Corners on the screen (bottom-left, bottom-right, top-right, top-left).
    std::array<Vec2, 4> screenCorners() const;
    // Axis-aligned bounds of the screen corners.
    Rect screenRect() const;
    bool containsScreenPoint(Vec2 p) const;
    // The canvas this element belongs to (null outside any canvas).
    Canvas* canvas() const { return uiFrameOf(object()).canvas; }

    // Fixed-size placement helpers.
    void setAnchors(Vec2 min, Vec2 max) { anchorMin = min; anchorMax = max; }
    void stretchToParent() { anchorMin = {0, 0}; anchorMax = {1, 1}; sizeOffset = {0, 0}; anchoredPosition = {0, 0}; }

    // Rectangle of this element (pixels, layout space) inside a parent rectangle.
    Rect computeRect(const Rect& parent, float scale, Vec2 extraOffset) const;
};

} // namespace engine
