/*
 * Lets the pointer pick up a physics body, carry it and turn it. onUpdate takes the object when
 * button 1 goes down over it with left alt held, moves the body while the button stays down, and
 * gives gravity and rotation back on release. screenToWorld serves both the picking ray and the
 * dragging. Cam is shared by all instances; without it or a body nothing happens.
 */
#include "gameplay/DragObject.h"

#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/PhysicsSystem.h"

using engine::Vec3;

engine::Ref<engine::Camera> DragObject::Cam;

// The depth is measured along the camera's forward direction, not along the ray, so points of
// equal depth lie on a plane facing the camera.
Vec3 DragObject::screenToWorld(const engine::Camera& cam, engine::Vec2 pixel, engine::Vec2 screen, float depth) {
    float aspect = screen.y > 0 ? screen.x / screen.y : 1.0f;
    engine::Mat4 inv = glm::inverse(cam.projectionMatrix(aspect) * cam.viewMatrix());
    // Maps pixels to -1..1: x 600 on a screen 800 wide gives 0.5. The lower limit of 1 avoids
    // dividing by zero.
    engine::Vec2 ndc(pixel.x / std::max(screen.x, 1.0f) * 2 - 1, pixel.y / std::max(screen.y, 1.0f) * 2 - 1);
    engine::Vec4 far = inv * engine::Vec4(ndc, 1, 1);
    Vec3 eye = cam.transform().position();
    Vec3 dir = Vec3(far) / far.w - eye;
    Vec3 fwd = cam.transform().forward();
    float along = glm::dot(dir, fwd);
    // A ray at right angles to the view never reaches the depth, and the division below would blow
    // up.
    if (std::fabs(along) < 1e-6f) return eye;
    return eye + dir * (depth / along);
}

bool DragObject::pointerOverMe() const {
    engine::Camera* cam = Cam.get();
    auto* physics = world().system<engine::PhysicsSystem>();
    if (!cam || !physics) return false;
    const engine::InputState& in = world().input();
    Vec3 eye = cam->transform().position();
    Vec3 p = screenToWorld(*cam, in.pointerPosition, in.screenSize, 1.0f);
    engine::RayHit hit;
    if (!physics->raycast(world(), eye, p - eye, cam->farClip, hit)) return false;
    // The collider must sit on this very object; a hit on a child's collider does not count.
    return hit.collider && &hit.collider->object() == &object();
}

void DragObject::onStart() { rigidboy.reset(getComponent<engine::PhysicsBody>()); }

void DragObject::onUpdate() {
    const engine::InputState& in = world().input();
    engine::PhysicsBody* body = rigidboy.get();
    engine::Camera* cam = Cam.get();
    if (!body || !cam) return;
    const bool alt = in.key("left alt");
    if (!isTaken && alt && in.buttonDown[1] && pointerOverMe()) {
        isTaken = true;
        distanceZ = glm::distance(cam->transform().position(), transform().position());
        Vec3 p = screenToWorld(*cam, in.pointerPosition, in.screenSize, distanceZ);
        // Keeps the gap between pointer and body, so the body does not jump when taken.
        offset = body->position() - p;
        body->velocity = Vec3(0);
        body->useGravity = false;
        body->freezeRotation(true);
    }
    if (!isTaken) return;
    // Alt is needed to pick up and to turn, but releasing it does not end the drag.
    if (in.buttonHeld[1]) {
        body->movePosition(screenToWorld(*cam, in.pointerPosition, in.screenSize, distanceZ) + offset);
    } else {
        body->useGravity = true;
        body->freezeRotation(false);
        isTaken = false;
    }
    float dt = world().time().frameTime;
    float h = in.axis("Horizontal"), v = in.axis("Vertical");
    if (h != 0 && alt) transform().rotate(Vec3(0, 1, 0) * 100.0f * dt * h);
    if (v != 0 && alt) transform().rotate(Vec3(1, 0, 0) * 100.0f * dt * v);
}

void DragObject::reflect(engine::TypeBuilder<DragObject>& t) { t.property("IsTaken", &DragObject::IsTaken); }
