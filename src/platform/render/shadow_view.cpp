#include "platform/render/shadow_view.h"

#include <algorithm>
#include <cmath>

namespace engine {

ShadowView fitShadowView(const Vec3& lightDir, const Vec3& cameraPos, const Vec3& cameraForward, float radius,
                         int mapSize) {
    ShadowView out;
    radius = std::max(radius, 0.5f);
    mapSize = std::max(mapSize, 1);
    Vec3 dir = glm::length(lightDir) > 1e-6f ? glm::normalize(lightDir) : Vec3(0, -1, 0);
    Vec3 fwd = glm::length(cameraForward) > 1e-6f ? glm::normalize(cameraForward) : Vec3(0, 0, 1);

    // The ground point the camera looks at, kept within reach so a camera looking at the
    // horizon still gets the shadows in front of it; the box is pulled back towards the
    // camera by a third so the player's surroundings near the lower screen edge are covered.
    float along = radius;
    if (fwd.y < -1e-3f) along = std::clamp(-cameraPos.y / fwd.y, 1.0f, radius * 1.2f);
    Vec3 focus = cameraPos + fwd * along;
    focus.y = 0;
    Vec3 flat(fwd.x, 0, fwd.z);
    if (glm::length(flat) > 1e-4f) focus -= glm::normalize(flat) * (radius / 3.0f);

    Vec3 up = std::fabs(dir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    const float back = radius * 4.0f;  // far enough up the light for tall casters
    // The light's rotation about the world origin; the box then moves in whole texels of it,
    // so a texel keeps covering the same spot of the world as the focus moves.
    Mat4 base = glm::lookAtLH(Vec3(0), dir, up);
    out.texelWorld = 2.0f * radius / static_cast<float>(mapSize);
    Vec4 f = base * Vec4(focus, 1.0f);
    float fx = std::round(f.x / out.texelWorld) * out.texelWorld;
    float fy = std::round(f.y / out.texelWorld) * out.texelWorld;
    Mat4 view = glm::translate(Mat4(1.0f), Vec3(-fx, -fy, -(f.z - back))) * base;
    Mat4 proj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.1f, back * 2.0f);
    out.viewProj = proj * view;
    Mat4 toUv = glm::translate(Mat4(1.0f), Vec3(0.5f)) * glm::scale(Mat4(1.0f), Vec3(0.5f));
    out.lookup = toUv * out.viewProj;
    out.focus = focus;
    return out;
}

} // namespace engine
