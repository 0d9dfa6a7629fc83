#pragma once
// A picture (or a plain coloured rectangle) filling its layout rectangle.
//
// sliceBorder (left, bottom, right, top, in the picture's pixels, drawn one canvas unit per
// pixel) cuts the picture into nine parts whose corners keep their size while the middle
// stretches; a zero border draws the picture whole. A fill method other than None draws only
// the fillAmount part of the picture (progress bars, radial timers); filled images ignore the
// border. preserveAspect fits the picture inside the rectangle without distortion.
#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/render/draw2d.h"
#include "platform/render/texture.h"
#include "platform/ui/RectLayout.h"

namespace engine {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };

class Image : public Component {
    ENGINE_REFLECT(Image)
    ENGINE_COMPONENT_KIND(Image, kKindImage)
public:
    AssetRef<Texture> sprite;
    Color color = Color::white();
    Vec4 sliceBorder{0, 0, 0, 0};
    FillMethod fillMethod = FillMethod::None;
    // Horizontal: 0 fills from the left, 1 from the right. Vertical: 0 from the bottom, 1
    // from the top. Radial360: the start direction, 0 top, 1 right, 2 bottom, 3 left.
    int fillOrigin = 0;
    bool fillClockwise = true;
    float fillAmount = 1.0f;
    bool preserveAspect = false;
    // Takes part in pointer hit tests (also when fully transparent).
    bool raycastTarget = true;

    void setSprite(Texture* tex, std::string path = {}) { sprite.ptr = tex; sprite.path = std::move(path); }
    void setFillAmount(float v);
    void setAlpha(float a) { color.a = a; }
    // A multiplier on top of `color`, set by a button on this image while it is pressed or
    // not interactable, so the image's own colour is never overwritten.
    Color tint = Color::white();

    // Appends this image's quads for the given frame, with its colour alpha multiplied by
    // `alpha`.
    void buildQuads(DrawList2D& out, const UiFrame& frame, float alpha) const;
};

} // namespace engine
