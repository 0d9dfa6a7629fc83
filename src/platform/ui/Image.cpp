/*
 * Turns an image's settings into textured quads appended to a draw list. The colour, the rectangle
 * and the fill amount are settled first; then one path runs: a straight cut, a radial fan, the
 * whole picture, or up to nine slices. Each path ends in the same helper, which maps corners
 * through the frame, so the arithmetic before it works in unrotated layout pixels. The component
 * itself is not changed while quads are built.
 */
#include "platform/ui/Image.h"
#include "platform/core/portable_math.h"

#include <algorithm>
#include <cmath>

namespace engine {

// The numbers given for the fill names must match the order of the FillMethod enumerators. The
// tint multiplier is not registered, so only the image's own colour is reflected.
void Image::reflect(TypeBuilder<Image>& t) {
    Registry::instance().addEnum<FillMethod>(
        "FillMethod", {{"None", 0}, {"Horizontal", 1}, {"Vertical", 2}, {"Radial360", 3}});
    t.field("sprite", &Image::sprite);
    t.field("color", &Image::color);
    t.field("sliceBorder", &Image::sliceBorder);
    t.field("fillMethod", &Image::fillMethod);
    t.field("fillOrigin", &Image::fillOrigin);
    t.field("fillClockwise", &Image::fillClockwise);
    t.field("fillAmount", &Image::fillAmount);
    t.field("preserveAspect", &Image::preserveAspect);
    t.field("raycastTarget", &Image::raycastTarget);
    t.method("setFillAmount", &Image::setFillAmount);
    t.method("setAlpha", &Image::setAlpha);
}

// The finite test comes first because clamping a NaN would return NaN. Infinity also ends as 0,
// not 1.
void Image::setFillAmount(float v) { fillAmount = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

namespace {

// Emits a quad given in layout space, mapping its corners to the screen.
void emit(DrawList2D& out, const UiFrame& f, const Vec2 (&p)[4], const Vec2 (&uv)[4], Color c, const Texture* tex) {
    Quad2D q;
    for (int i = 0; i < 4; ++i) {
        q.pos[i] = f.map(p[i]);
        q.uv[i] = uv[i];
    }
    q.color = c;
    q.texture = tex;
    out.quads.push_back(q);
}

// Corners run bottom-left, bottom-right, top-right, top-left, and both arrays must keep the same
// order so each corner gets its own texture coordinate.
void emitRect(DrawList2D& out, const UiFrame& f, Rect r, Rect uvr, Color c, const Texture* tex) {
    Vec2 p[4] = {r.min, {r.max.x, r.min.y}, r.max, {r.min.x, r.max.y}};
    Vec2 uv[4] = {uvr.min, {uvr.max.x, uvr.min.y}, uvr.max, {uvr.min.x, uvr.max.y}};
    emit(out, f, p, uv, c, tex);
}

// Point of the rectangle's boundary hit by the ray from its centre in direction `angle`
// (radians, 0 = up, growing clockwise), measured in the rectangle's normalised square.
Vec2 boundaryPoint(float angle) {
    Vec2 d(pm::sin(angle), pm::cos(angle));
    // Dividing by the larger component pushes the direction out to the square's edge: at 45
    // degrees (0.707, 0.707) becomes (1, 1). For a unit direction that component is at least about
    // 0.707, so it is never zero.
    float m = std::max(std::fabs(d.x), std::fabs(d.y));
    return d / m;  // on the square [-1, 1]^2
}

void radialFill(DrawList2D& out, const UiFrame& f, Rect r, Rect uvr, Color c, const Texture* tex, float amount,
                int origin, bool clockwise) {
    constexpr float kPi = 3.14159265358979f;
    if (amount <= 0) return;
    Vec2 center = r.center();
    Vec2 half = r.size() * 0.5f;
    auto toLayout = [&](Vec2 n) { return center + n * half; };
    // Takes the same [-1, 1] point as toLayout, so -1 lands on uvr.min and 1 on uvr.max, and the
    // texture stays aligned with the shape.
    auto toUv = [&](Vec2 n) { return uvr.min + (n * 0.5f + 0.5f) * uvr.size(); };
    // The double modulo keeps negative origins in range: -1 becomes 3, a start at three quarter
    // turns.
    float start = static_cast<float>(((origin % 4) + 4) % 4) * kPi * 0.5f;
    float sweep = std::min(amount, 1.0f) * 2 * kPi;
    // Pieces end at every corner and edge middle so each one is a straight-edged triangle.
    int steps = 8;
    float stepAngle = 2 * kPi / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
        float a0 = static_cast<float>(i) * stepAngle;
        // With amount 0.3 the sweep is 108 degrees: pieces start at 0, 45 and 90, the last is cut
        // at 108, and the one at 135 stops the loop.
        if (a0 >= sweep) break;
        float a1 = std::min(a0 + stepAngle, sweep);
        float s0 = clockwise ? start + a0 : start - a0;
        float s1 = clockwise ? start + a1 : start - a1;
        Vec2 n0 = boundaryPoint(s0), n1 = boundaryPoint(s1);
        // Corners at 45 degree multiples of the square; the piece between two of them lies on
        // one edge, so the triangle (centre, n0, n1) covers it exactly.
        Vec2 p[4] = {center, toLayout(n0), toLayout(n1), toLayout(n1)};
        // The last corner is repeated in both arrays because a quad needs four corners and the
        // piece is a triangle.
        Vec2 uv[4] = {toUv({0, 0}), toUv(n0), toUv(n1), toUv(n1)};
        emit(out, f, p, uv, c, tex);
    }
}

} // namespace

void Image::buildQuads(DrawList2D& out, const UiFrame& frame, float alpha) const {
    Color c{color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * alpha};
    const Texture* tex = sprite.get();
    Rect r = frame.rect;
    Rect uvr{{0, 0}, {1, 1}};

    // The size checks guard the divisions below. For a square picture in a 200 by 100 rectangle, 2
    // > 1 picks the height as the limit, giving 100 by 100 about the same centre. Fills and slices
    // then work on this fitted rectangle.
    if (preserveAspect && tex && tex->width > 0 && tex->height > 0 && r.size().x > 0 && r.size().y > 0) {
        float texAspect = static_cast<float>(tex->width) / static_cast<float>(tex->height);
        Vec2 sz = r.size();
        Vec2 fit = sz.x / sz.y > texAspect ? Vec2(sz.y * texAspect, sz.y) : Vec2(sz.x, sz.x / texAspect);
        Vec2 ctr = r.center();
        r = {ctr - fit * 0.5f, ctr + fit * 0.5f};
    }

    // The field is public and may be written without setFillAmount, so the range is enforced again
    // here.
    float amount = std::isfinite(fillAmount) ? std::clamp(fillAmount, 0.0f, 1.0f) : 0.0f;
    switch (fillMethod) {
    case FillMethod::Horizontal: {
        if (amount <= 0) return;
        // Rectangle and texture range are cut by the same fraction, so the picture is uncovered,
        // not squeezed. At 0.25 a 200 pixel width draws 50 pixels with u from 0 to 0.25, or 0.75
        // to 1 from the right. An origin other than 1 counts as 0.
        float w = r.size().x * amount;
        if (fillOrigin == 1) {
            r.min.x = r.max.x - w;
            uvr.min.x = 1 - amount;
        } else {
            r.max.x = r.min.x + w;
            uvr.max.x = amount;
        }
        emitRect(out, frame, r, uvr, c, tex);
        return;
    }
    case FillMethod::Vertical: {
        if (amount <= 0) return;
        float h = r.size().y * amount;
        if (fillOrigin == 1) {
            r.min.y = r.max.y - h;
            uvr.min.y = 1 - amount;
        } else {
            r.max.y = r.min.y + h;
            uvr.max.y = amount;
        }
        emitRect(out, frame, r, uvr, c, tex);
        return;
    }
    case FillMethod::Radial360:
        radialFill(out, frame, r, uvr, c, tex, amount, fillOrigin, fillClockwise);
        return;
    case FillMethod::None: break;
    }

    bool sliced = tex && tex->width > 0 && tex->height > 0 &&
                  (sliceBorder.x > 0 || sliceBorder.y > 0 || sliceBorder.z > 0 || sliceBorder.w > 0);
    if (!sliced) {
        emitRect(out, frame, r, uvr, c, tex);
        return;
    }
    // Nine-slice: border widths on screen are the picture's pixels times the canvas scale,
    // shrunk together when the rectangle is too small to hold both borders.
    Vec4 b = glm::max(sliceBorder, Vec4(0));
    float l = b.x * frame.scale, bo = b.y * frame.scale, ri = b.z * frame.scale, to = b.w * frame.scale;
    Vec2 sz = r.size();
    // Borders of 30 and 30 in a width of 40 give k = 2/3, so both become 20 and the middle column
    // has no width.
    if (l + ri > sz.x && l + ri > 0) { float k = sz.x / (l + ri); l *= k; ri *= k; }
    if (bo + to > sz.y && bo + to > 0) { float k = sz.y / (bo + to); bo *= k; to *= k; }
    float xs[4] = {r.min.x, r.min.x + l, r.max.x - ri, r.max.x};
    float ys[4] = {r.min.y, r.min.y + bo, r.max.y - to, r.max.y};
    float tw = static_cast<float>(tex->width), th = static_cast<float>(tex->height);
    // Texture cuts use the unshrunk border, so a shrunk corner still shows its full part of the
    // picture. The clamps keep borders wider than the texture inside 0 to 1.
    float us[4] = {0, std::min(b.x / tw, 1.0f), std::max(1 - b.z / tw, 0.0f), 1};
    float vs[4] = {0, std::min(b.y / th, 1.0f), std::max(1 - b.w / th, 0.0f), 1};
    for (int yi = 0; yi < 3; ++yi)
        for (int xi = 0; xi < 3; ++xi) {
            // Columns or rows without extent, from a zero border or a fully squeezed middle, add
            // no quad.
            if (xs[xi + 1] - xs[xi] <= 0 || ys[yi + 1] - ys[yi] <= 0) continue;
            emitRect(out, frame, {{xs[xi], ys[yi]}, {xs[xi + 1], ys[yi + 1]}},
                     {{us[xi], vs[yi]}, {us[xi + 1], vs[yi + 1]}}, c, tex);
        }
}

} // namespace engine
