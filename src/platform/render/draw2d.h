#pragma once
// The 2D draw list: what the UI canvas hands to the renderer each frame. Quads are drawn in
// list order (later on top), in screen pixels with the origin at the bottom-left.
#include <vector>

#include "platform/core/math.h"
#include "platform/render/texture.h"

namespace engine {

struct Quad2D {
    Vec2 pos[4];        // bottom-left, bottom-right, top-right, top-left
    Vec2 uv[4];         // texture coordinates for the same corners (0..1, origin bottom-left)
    Color color{1, 1, 1, 1};
    const Texture* texture = nullptr;  // null: plain colour
};

struct DrawList2D {
    std::vector<Quad2D> quads;
    void clear() { quads.clear(); }
    // Axis-aligned rectangle.
    void rect(Vec2 min, Vec2 max, Color c, const Texture* tex = nullptr, Vec2 uvMin = {0, 0}, Vec2 uvMax = {1, 1}) {
        Quad2D q;
        q.pos[0] = {min.x, min.y}; q.pos[1] = {max.x, min.y}; q.pos[2] = {max.x, max.y}; q.pos[3] = {min.x, max.y};
        q.uv[0] = {uvMin.x, uvMin.y}; q.uv[1] = {uvMax.x, uvMin.y}; q.uv[2] = {uvMax.x, uvMax.y}; q.uv[3] = {uvMin.x, uvMax.y};
        q.color = c;
        q.texture = tex;
        quads.push_back(q);
    }
};

} // namespace engine
