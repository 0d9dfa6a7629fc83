#pragma once
// Keeps the camera at the offset from its target that it had on the first frame.
#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/reflect/registry.h"

class Camera_Controller : public engine::Component {
    ENGINE_REFLECT(Camera_Controller)
public:
    engine::Ref<engine::SceneObject> Target;

    void onStart() override;
    // Late, so the camera follows the position the target reached in this frame.
    void onLateFrame() override;

private:
    engine::Vec3 _offset{0, 0, 0};
};
