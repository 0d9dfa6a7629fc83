// Small components around the run: the following camera, the score label, spinning props, the
// developer's drag tool and the instanced grass.
#include <cmath>
#include <string>

#include "flow/GameController.h"
#include "gameplay/Camera_Controller.h"
#include "gameplay/DragObject.h"
#include "gameplay/GameScore.h"
#include "gameplay/GrassRenderer.h"
#include "gameplay/Rotate.h"
#include "gameplay/Rotator.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/render/instancing.h"
#include "platform/ui/WorldLabel.h"

using engine::Vec3;

// ---- Camera_Controller -----------------------------------------------------------------------

void Camera_Controller::onStart() {
    // The framing is whatever the scene was laid out with. Target (0, 1, 5) and camera (0, 4, -3)
    // give (0, -3, 8); when the target reaches z = 15 the camera stands at z = 7.
    if (Target) _offset = Target->transform().position() - transform().position();
}

// Runs late so that the target has already made its move for this frame; following in onUpdate
// could trail it by a frame. Rotation is left alone.
void Camera_Controller::onLateFrame() {
    if (Target) transform().setPosition(Target->transform().position() - _offset);
}

void Camera_Controller::reflect(engine::TypeBuilder<Camera_Controller>& t) { t.field("Target", &Camera_Controller::Target); }

// ---- GameScore -------------------------------------------------------------------------------

void GameScore::onStart() {
    // Without a controller in the world, a Model set beforehand is kept.
    if (auto* gc = world().findFirst<Controllers::GameController>()) Model = gc->gameModel;
}

// The score is polled every frame, so whoever changes it need not notify the label.
void GameScore::onUpdate() {
    if (!Model) return;
    if (auto* label = getComponent<engine::WorldLabel>()) label->setText(std::to_string(Model->Score));
}

void GameScore::reflect(engine::TypeBuilder<GameScore>& t) { t.field("Model", &GameScore::Model); }

// ---- Rotator, Rotate -------------------------------------------------------------------------

void Rotator::onUpdate() { transform().rotate(Vec3(0, 1, 0) * Speed * world().time().frameTime); }
void Rotator::reflect(engine::TypeBuilder<Rotator>& t) { t.field("Speed", &Rotator::Speed); }

// Speed is a vector here: (0, 90, 0) turns 1.8 degrees in a 0.02 s frame.
void Rotate::onUpdate() { transform().rotate(Speed * world().time().frameTime); }
void Rotate::reflect(engine::TypeBuilder<Rotate>& t) { t.field("Speed", &Rotate::Speed); }

// ---- DragObject ------------------------------------------------------------------------------

engine::Ref<engine::Camera> DragObject::Cam;

// Unprojects the pixel onto the far plane and scales the ray from the eye through it until it lies
// `depth` in front of the camera. Depth is measured along the view direction, so all pixels at one
// depth fall on a plane parallel to the screen.
Vec3 DragObject::screenToWorld(const engine::Camera& cam, engine::Vec2 pixel, engine::Vec2 screen, float depth) {
    float aspect = screen.y > 0 ? screen.x / screen.y : 1.0f;
    engine::Mat4 inv = glm::inverse(cam.projectionMatrix(aspect) * cam.viewMatrix());
    // Maps 0..size to -1..1, so x = 600 on an 800 pixel wide screen gives 0.5. The lower bound of
    // 1 avoids dividing by zero when the screen has no size.
    engine::Vec2 ndc(pixel.x / std::max(screen.x, 1.0f) * 2 - 1, pixel.y / std::max(screen.y, 1.0f) * 2 - 1);
    engine::Vec4 far = inv * engine::Vec4(ndc, 1, 1);
    Vec3 eye = cam.transform().position();
    Vec3 dir = Vec3(far) / far.w - eye;
    Vec3 fwd = cam.transform().forward();
    float along = glm::dot(dir, fwd);
    // A ray at right angles to the view never reaches the depth plane, and the division below
    // would blow up.
    if (std::fabs(along) < 1e-6f) return eye;
    return eye + dir * (depth / along);
}

// The point at depth 1 serves only to give the ray its direction. The hit collider must sit on
// this very object; one on a child does not count.
bool DragObject::pointerOverMe() const {
    engine::Camera* cam = Cam.get();
    auto* physics = world().system<engine::PhysicsSystem>();
    if (!cam || !physics) return false;
    const engine::InputState& in = world().input();
    Vec3 eye = cam->transform().position();
    Vec3 p = screenToWorld(*cam, in.pointerPosition, in.screenSize, 1.0f);
    engine::RayHit hit;
    if (!physics->raycast(world(), eye, p - eye, cam->farClip, hit)) return false;
    return hit.collider && &hit.collider->object() == &object();
}

void DragObject::onStart() { rigidboy.reset(getComponent<engine::PhysicsBody>()); }

// Grabbing needs left alt and a press of button 1 over the object; after that the held button
// alone keeps it, and alt is needed only for turning it with the axes.
void DragObject::onUpdate() {
    const engine::InputState& in = world().input();
    engine::PhysicsBody* body = rigidboy.get();
    engine::Camera* cam = Cam.get();
    if (!body || !cam) return;
    const bool alt = in.key("left alt");
    if (!isTaken && alt && in.buttonDown[1] && pointerOverMe()) {
        isTaken = true;
        // This is the straight-line distance, while screenToWorld measures along the view
        // direction. The offset is computed with the same value, so the difference cancels and the
        // body does not jump when grabbed.
        distanceZ = glm::distance(cam->transform().position(), transform().position());
        Vec3 p = screenToWorld(*cam, in.pointerPosition, in.screenSize, distanceZ);
        offset = body->position() - p;
        // Stops old motion and gravity from pulling the body away from the pointer.
        body->velocity = Vec3(0);
        body->useGravity = false;
        body->freezeRotation(true);
    }
    if (!isTaken) return;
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

// ---- GrassRenderer ---------------------------------------------------------------------------

void GrassRenderer::onStart() {
    matrices.clear();
    Generate();
}

// Can be called again to rebuild the patch; the old instances are dropped first, even when the new
// count is zero.
void GrassRenderer::Generate() {
    using engine::Random;
    matrices.clear();
    // Reseeds the game's shared generator: the same seed always gives the same grass.
    Random::seed(static_cast<uint32_t>(Seed));
    // Size (10, 5) with Density 2 asks for 100 instances.
    double area = static_cast<double>(Size.x) * static_cast<double>(Size.y);
    double wanted = std::floor(area * static_cast<double>(Density));
    if (!(wanted >= 1)) return;  // also a negative or not-a-number area
    // The limit is tested before the cast, because converting a double too large for size_t is
    // undefined.
    size_t count = wanted >= 1024 ? engine::kMaxInstancesPerDraw : static_cast<size_t>(wanted);
    const Vec3 p = transform().position();
    matrices.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Scale and rotation are drawn after position, for each instance in turn; changing that
        // order changes the grass a seed gives.
        float rx = Random::range(-0.5f, 0.5f), rz = Random::range(-0.5f, 0.5f);
        Vec3 s(Random::range(ScaleMin.x, ScaleMax.x), Random::range(ScaleMin.y, ScaleMax.y),
               Random::range(ScaleMin.z, ScaleMax.z));
        Vec3 e(Random::range(RotationMin.x, RotationMax.x), Random::range(RotationMin.y, RotationMax.y),
               Random::range(RotationMin.z, RotationMax.z));
        // The patch is centred on the object and Size.y runs along z: Size (10, 4) with rx = 0.5,
        // rz = -0.25 lands at x + 5, z - 1.
        engine::Mat4 m = glm::translate(engine::Mat4(1.0f), Vec3(p.x + Size.x * rx, p.y, p.z + Size.y * rz));
        m = m * glm::mat4_cast(engine::quatFromEuler(e));
        // The instance is scaled first, then rotated, then moved. The object's position is baked
        // in, so moving it later has no effect until Generate runs again.
        m = glm::scale(m, s);
        matrices.push_back(m);
    }
}

void GrassRenderer::onUpdate() {
    engine::MeshSlot* f = Mesh.get();
    if (!f || !f->sharedMesh || matrices.empty()) return;
    // Queued again every frame under the current frame number; the matrices themselves are reused.
    engine::InstanceQueue::shared().push(world().time().frameCount, f->sharedMesh.get(), Material.get(), matrices);
}

void GrassRenderer::reflect(engine::TypeBuilder<GrassRenderer>& t) {
    t.field("Mesh", &GrassRenderer::Mesh);
    t.field("Material", &GrassRenderer::Material);
    t.field("Seed", &GrassRenderer::Seed);
    t.field("Size", &GrassRenderer::Size);
    t.field("Density", &GrassRenderer::Density);
    t.field("RotationMin", &GrassRenderer::RotationMin);
    t.field("RotationMax", &GrassRenderer::RotationMax);
    t.field("ScaleMin", &GrassRenderer::ScaleMin);
    t.field("ScaleMax", &GrassRenderer::ScaleMax);
    t.field("Mask", &GrassRenderer::Mask);
    t.method("Generate", &GrassRenderer::Generate);
    t.property("InstanceCount", &GrassRenderer::InstanceCount);
}
