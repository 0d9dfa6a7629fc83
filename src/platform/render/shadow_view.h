#pragma once
// Where the sun's shadow map looks: a square orthographic box along the light, centred on the
// part of the ground the camera looks at, so the shadows near the player are sharp and the
// map's texels stay on the same world spots while the camera glides (no shimmering edges).
// Renderer-independent, so it is tested without a GPU.
#include "platform/core/math.h"

namespace engine {

struct ShadowView {
    Mat4 viewProj{1.0f};  // world to the map's clip space (x, y, depth in -1..1)
    Mat4 lookup{1.0f};    // world to the map's uv (0..1) and depth (0..1)
    Vec3 focus{0, 0, 0};  // the ground point the box is centred on
    float texelWorld = 0; // world size of one texel
};

// `lightDir`: the direction the light travels. `radius`: half the box's width in world units.
// `mapSize`: texels per side.
ShadowView fitShadowView(const Vec3& lightDir, const Vec3& cameraPos, const Vec3& cameraForward, float radius,
                         int mapSize);

} // namespace engine
