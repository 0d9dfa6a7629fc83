/*
 * Works out where UI elements sit on the screen. uiFrameOf climbs to the nearest canvas, or to the
 * whole screen if there is none, then computes each layout rectangle from its parent's on the way
 * back and gathers scale and rotation in a matrix. Sizes, corners and hit tests read that frame,
 * which is rebuilt on every call. Canvas supplies the pixel area and scale at the top of the
 * chain, and stateOf combines group settings along the parents.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/world.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/RectLayout.h"
#include "platform/core/portable_math.h"

namespace engine {

namespace {

glm::mat3 translation(Vec2 t) {
    glm::mat3 m(1.0f);
    // glm matrices are indexed by column, so the third column holds the shift for points written
    // as (x, y, 1).
    m[2] = glm::vec3(t, 1.0f);
    return m;
}

// Scale and Z rotation of `t` about the point `pivot` (layout space).
glm::mat3 localMatrix(const Transform& t, Vec2 pivot) {
    Vec3 s = t.localScale();
    float z = t.localEulerAngles().z * kDeg2Rad;
    float c = pm::cos(z), sn = pm::sin(z);
    glm::mat3 rs(1.0f);
    // The columns are where the x and y axes end up, scaled first and then turned: scale (2, 1)
    // with 90 degrees sends (1, 0) to (0, 2).
    rs[0] = glm::vec3(c * s.x, sn * s.x, 0);
    rs[1] = glm::vec3(-sn * s.y, c * s.y, 0);
    // Applied right to left: the pivot goes to the origin, the pose is applied, and the pivot
    // returns to its place, so it does not move.
    return translation(pivot) * rs * translation(-pivot);
}

bool isIdentityPose(const Transform& t) {
    return t.localScale() == Vec3(1, 1, 1) && t.localRotation() == Quat(1, 0, 0, 0);
}

} // namespace

UiFrame uiFrameOf(const SceneObject& obj) {
    // A canvas starts a fresh frame from the screen; the layout and pose of its own parents have
    // no effect below it.
    if (Canvas* c = obj.getComponent<Canvas>()) {
        UiFrame f;
        f.rect = c->pixelRect();
        f.scale = c->scaleFactor();
        f.canvas = c;
        return f;
    }
    const Transform* parent = obj.transform().parent();
    UiFrame parentFrame;
    if (parent) {
        parentFrame = uiFrameOf(parent->object());
    } else {
        parentFrame.rect = {{0, 0}, obj.world().input().screenSize};
    }
    const RectLayout* layout = obj.getComponent<RectLayout>();
    // An object without a layout rectangle is passed over: its children are laid out in the frame
    // above, and its own position, scale and rotation do not count.
    if (!layout) return parentFrame;
    const Transform& t = obj.transform();
    Vec2 offset(t.localPosition().x, t.localPosition().y);
    UiFrame f = parentFrame;
    f.rect = layout->computeRect(parentFrame.rect, parentFrame.scale, offset);
    // The rectangle itself stays unrotated, so children are still laid out with plain rectangle
    // arithmetic; only toScreen carries the pose, with the parent's matrix applied last.
    if (!isIdentityPose(t)) {
        Vec2 pivotPoint = f.rect.min + f.rect.size() * layout->pivot;
        f.toScreen = parentFrame.toScreen * localMatrix(t, pivotPoint);
    }
    return f;
}

void RectLayout::reflect(TypeBuilder<RectLayout>& t) {
    // The row and grid layouts split these numbers with % 3 and / 3, so their order matters.
    Registry::instance().addEnum<Alignment>(
        "Alignment", {{"UpperLeft", 0}, {"UpperCenter", 1}, {"UpperRight", 2}, {"MiddleLeft", 3},
                      {"MiddleCenter", 4}, {"MiddleRight", 5}, {"LowerLeft", 6}, {"LowerCenter", 7},
                      {"LowerRight", 8}});
    t.field("anchorMin", &RectLayout::anchorMin);
    t.field("anchorMax", &RectLayout::anchorMax);
    t.field("pivot", &RectLayout::pivot);
    t.field("sizeOffset", &RectLayout::sizeOffset);
    t.field("anchoredPosition", &RectLayout::anchoredPosition);
    t.method("stretchToParent", &RectLayout::stretchToParent);
}

// Works in pixels, with offsets scaled up from canvas units. For a parent from 0 to 200, anchors 0
// and 1, sizeOffset -20, scale 2 and a centred pivot, the size is 200 - 40 = 160 and the pivot
// point 100, giving 20 to 180.
Rect RectLayout::computeRect(const Rect& parent, float scale, Vec2 extraOffset) const {
    Vec2 psize = parent.size();
    Vec2 aMin = parent.min + psize * anchorMin;
    Vec2 aMax = parent.min + psize * anchorMax;
    Vec2 size = (aMax - aMin) + sizeOffset * scale;
    Vec2 pivotPoint = aMin + (aMax - aMin) * pivot + (anchoredPosition + extraOffset) * scale;
    Rect r;
    r.min = pivotPoint - size * pivot;
    r.max = r.min + size;
    return r;
}

// The size before any scale or rotation, because those live in toScreen and not in the rectangle.
Vec2 RectLayout::size() const {
    UiFrame f = uiFrameOf(object());
    return f.rect.size() / f.scale;
}

std::array<Vec2, 4> RectLayout::screenCorners() const {
    UiFrame f = uiFrameOf(object());
    const Rect& r = f.rect;
    return {f.map(r.min), f.map({r.max.x, r.min.y}), f.map(r.max), f.map({r.min.x, r.max.y})};
}

// The upright box around the turned corners, so it can exceed the element: a square of 100 turned
// by 45 degrees gives about 141.
Rect RectLayout::screenRect() const {
    auto c = screenCorners();
    Rect r{c[0], c[0]};
    for (const Vec2& p : c) {
        r.min = glm::min(r.min, p);
        r.max = glm::max(r.max, p);
    }
    return r;
}

bool UiFrame::unmap(Vec2 screen, Vec2& out) const {
    float det = glm::determinant(toScreen);
    // An element scaled to zero has no inverse; out is then left unchanged and the caller must
    // check the result.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) return false;
    out = Vec2(glm::inverse(toScreen) * glm::vec3(screen, 1.0f));
    return true;
}

bool RectLayout::containsScreenPoint(Vec2 p) const { return uiFrameOf(object()).containsScreenPoint(p); }

// ---- Canvas ---------------------------------------------------------------------------------

void Canvas::reflect(TypeBuilder<Canvas>& t) {
    Registry::instance().addEnum<CanvasScaleMode>(
        "CanvasScaleMode", {{"Expand", 0}, {"Shrink", 1}, {"WidthOrHeight", 2}});
    t.field("designSize", &Canvas::designSize);
    t.field("scaleMode", &Canvas::scaleMode);
    t.field("widthOrHeightWeight", &Canvas::widthOrHeightWeight);
    t.field("sortOrder", &Canvas::sortOrder);
    t.field("respectSafeArea", &Canvas::respectSafeArea);
}

Rect Canvas::pixelRectFor(Vec2 screenSize, const SafeArea& in, bool useInsets) {
    Vec2 size = glm::max(screenSize, Vec2(0, 0));
    Rect r{{0, 0}, size};
    if (!useInsets) return r;
    // Insets that do not fit (negative, or larger than the screen) are clamped so the area
    // never turns inside out.
    auto clampInset = [](float v, float limit) { return std::clamp(std::isfinite(v) ? v : 0.0f, 0.0f, limit); };
    float left = clampInset(in.left, size.x);
    // Each second inset gets only what the first has left over: width 100 with left 70 and right
    // 50 cuts right to 30, leaving an empty area at 70.
    float right = clampInset(in.right, size.x - left);
    float bottom = clampInset(in.bottom, size.y);
    float top = clampInset(in.top, size.y - bottom);
    r.min = {left, bottom};
    r.max = {size.x - right, size.y - top};
    return r;
}

float Canvas::scaleFactorFor(Vec2 area) const {
    constexpr float kMin = 1e-4f;
    // Falls back to 1 so that neither the divisions nor the logarithms below meet a zero.
    if (designSize.x <= 0 || designSize.y <= 0 || area.x <= 0 || area.y <= 0) return 1.0f;
    float w = area.x / designSize.x;
    float h = area.y / designSize.y;
    float s = 1.0f;
    // A design of 500 by 1000 in an area of 1000 by 1000 has ratios 2 and 1: Expand takes 1, so
    // the whole design fits, and Shrink takes 2, so the design fills the area.
    switch (scaleMode) {
    case CanvasScaleMode::Expand: s = std::min(w, h); break;
    case CanvasScaleMode::Shrink: s = std::max(w, h); break;
    case CanvasScaleMode::WidthOrHeight: {
        float m = std::clamp(widthOrHeightWeight, 0.0f, 1.0f);
        // Blends the ratios by multiplication, so doubling and halving cancel out: 2 and 0.5 at
        // weight 0.5 give 1, where a plain average would give 1.25.
        s = pm::exp(pm::log(w) * (1 - m) + pm::log(h) * m);
        break;
    }
    }
    return std::max(s, kMin);
}

Rect Canvas::pixelRect() const {
    const InputState& in = world().input();
    return pixelRectFor(in.screenSize, in.safeArea, respectSafeArea);
}

// Uses the area left after the insets, so respecting them can also change the scale.
float Canvas::scaleFactor() const { return scaleFactorFor(pixelRect().size()); }

// ---- UiGroup ----------------------------------------------------------------------------

void UiGroup::reflect(TypeBuilder<UiGroup>& t) {
    t.field("alpha", &UiGroup::alpha);
    t.field("interactable", &UiGroup::interactable);
    t.field("blocksRaycasts", &UiGroup::blocksRaycasts);
    t.field("ignoreParentGroups", &UiGroup::ignoreParentGroups);
}

// Starts at the object itself. Alphas multiply, so 0.5 inside 0.5 gives 0.25, and a single false
// on the way up wins for either flag.
UiGroup::State UiGroup::stateOf(const SceneObject& obj) {
    State s;
    for (const Transform* t = &obj.transform(); t; t = t->parent()) {
        bool stop = false;
        // Asked for every element drawn each frame: no list made per ancestor.
        for (const auto& c : t->object().components()) {
            if (c->isDestroyed()) continue;
            auto* g = componentAs<UiGroup>(c.get());
            if (!g || !g->enabled()) continue;
            s.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
            s.interactable = s.interactable && g->interactable;
            s.blocksRaycasts = s.blocksRaycasts && g->blocksRaycasts;
            // Only marks the stop, so further groups on this same object still count before the
            // climb ends.
            if (g->ignoreParentGroups) stop = true;
        }
        if (stop) break;
    }
    return s;
}

} // namespace engine
