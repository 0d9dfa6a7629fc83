#pragma once
// The root of a UI hierarchy. It maps a reference resolution (1080 x 1920, portrait) onto the
// real screen and its safe area, so one layout serves every phone and tablet shape.
//
// Scale modes, with w = safe width / reference width and h = safe height / reference height:
//   Expand (default): scale = min(w, h). The whole reference area always fits; on a wider or
//     taller screen the canvas grows in that direction, so stretched elements get more room
//     and nothing is cut off, from 4:3 tablets to 21:9 phones.
//   Shrink: scale = max(w, h). The canvas never exceeds the reference in either direction.
//   WidthOrHeight: blend between matching the width (0) and the height (1), in log space
//     so 0.5 sits halfway between the two scales.
#include "platform/core/component.h"
#include "platform/core/input.h"
#include "platform/reflect/registry.h"
#include "platform/ui/RectLayout.h"

namespace engine {

enum class CanvasScaleMode { Expand, Shrink, WidthOrHeight };

class Canvas : public Component {
    ENGINE_REFLECT(Canvas)
    ENGINE_COMPONENT_KIND(Canvas, kKindCanvas)
public:
    Vec2 designSize{1080, 1920};
    CanvasScaleMode scaleMode = CanvasScaleMode::Expand;
    float widthOrHeightWeight = 0.5f;
    // Canvases are drawn in ascending order (later on top) and hit-tested the other way.
    int sortOrder = 0;
    bool respectSafeArea = true;

    // Pixels per canvas unit (always positive).
    float scaleFactor() const;
    // The part of the screen the canvas covers, in pixels (the safe area when asked to).
    Rect pixelRect() const;
    // The canvas size in canvas units.
    Vec2 size() const { return pixelRect().size() / scaleFactor(); }

    // The same computations for given screen values (used by the two above).
    static Rect pixelRectFor(Vec2 screenSize, const SafeArea& insets, bool useInsets);
    float scaleFactorFor(Vec2 areaSize) const;
};

} // namespace engine
