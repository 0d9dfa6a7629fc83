#pragma once
// Developer tool on desktop: with left Alt held, the right mouse button picks the physics object
// under the pointer, carries it with the pointer and the arrow axes turn it.
#include "platform/core/component.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/reflect/registry.h"
#include "platform/render/Camera.h"

class DragObject : public engine::Component {
    ENGINE_REFLECT(DragObject)
public:
    // Shared by every instance; nothing sets it: assign the main camera before picking.
    static engine::Ref<engine::Camera> Cam;
    bool IsTaken() const { return isTaken; }

    void onStart() override;
    void onUpdate() override;

    // The pointer (pixels) projected into the world at `depth` along the camera's view axis.
    static engine::Vec3 screenToWorld(const engine::Camera& cam, engine::Vec2 pixel, engine::Vec2 screen, float depth);

private:
    bool pointerOverMe() const;
    engine::Ref<engine::PhysicsBody> rigidboy;
    float distanceZ = 0;
    bool isTaken = false;
    engine::Vec3 offset{0, 0, 0};
};
