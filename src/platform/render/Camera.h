#pragma once
// A perspective camera looking along its object's forward axis (+Z), +X to the right, +Y up.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/reflect/registry.h"

namespace engine {

class CubeMap;

enum class CameraClear { Sky, SolidColor };

class Camera : public Component {
    ENGINE_REFLECT(Camera)
public:
    float fieldOfView = 60;  // vertical, degrees
    float nearClip = 0.3f;
    float farClip = 1000;
    CameraClear clearMode = CameraClear::Sky;  // Sky falls back to backgroundColor without a sky material
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    // 0 renders no objects (only the sky); any other value renders everything.
    int drawMask = -1;
    // Among several enabled cameras the one with the highest depth draws the screen.
    float depth = 0;

    Mat4 viewMatrix() const;
    Mat4 projectionMatrix(float aspect) const;

    // Renders this camera's view from its position into the six faces of `target` (on the GPU
    // for the GL renderer). False when no renderer is running in this world.
    bool RenderToCubemap(CubeMap& target);
};

// The view matrix for a camera at `eye` with the given world-space rotation (scale ignored).
Mat4 viewFromPose(const Vec3& eye, const Quat& rotation);

} // namespace engine
