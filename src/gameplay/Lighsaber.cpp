// The blade: its trail mesh and its cut (see Lighsaber.h).
#include "gameplay/Lighsaber.h"

#include <cmath>

#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/core/world.h"
#include "platform/mesh/Cuttable.h"
#include "platform/render/MeshSlot.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/render/MeshDrawer.h"

using engine::Vec3;

namespace {
// The shared material's colour property each part of the blade is tinted through.
constexpr const char* kTrailColour = "Color_8F0C0815";
constexpr const char* kBladeColour = "Color_AF2E1BB";

void tint(engine::SceneObject* obj, const char* property, engine::Color colour, const char* what) {
    engine::MeshDrawer* drawer = obj ? obj->getComponent<engine::MeshDrawer>() : nullptr;
    if (!drawer) {
        engine::logf(engine::LogLevel::Warning, "Lighsaber: the ", what, " has no MeshDrawer to colour");
        return;
    }
    // The drawer's own copy of its shared material takes the colour.
    drawer->material()->SetColor(property, colour);
}

// Unit length, or zero for a vector too short to have a direction (a still blade).
Vec3 normalizedOrZero(Vec3 v) {
    float l = glm::length(v);
    return l > 1e-5f && std::isfinite(l) ? v / l : Vec3(0);
}
} // namespace

Vec3 Lighsaber::tipPosition() const { return _tip ? _tip->transform().position() : transform().position(); }
Vec3 Lighsaber::basePosition() const { return _base ? _base->transform().position() : transform().position(); }

void Lighsaber::onStart() {
    if (_trailFrameLength < 1) {
        engine::logf(engine::LogLevel::Warning, "Lighsaber on ", object().path(), ": _trailFrameLength ",
                     _trailFrameLength, " is below 1; using 1");
        _trailFrameLength = 1;
    }
    _mesh = std::make_shared<engine::Mesh>();
    if (engine::SceneObject* parent = _meshParent.get()) {
        // The trail's vertices are world positions: its object must sit at the origin, unturned.
        parent->transform().setPosition(Vec3(0));
        parent->transform().setRotation(engine::Quat(1, 0, 0, 0));
        auto* slot = parent->getComponent<engine::MeshSlot>();
        if (!slot) slot = &parent->addComponent<engine::MeshSlot>();
        slot->sharedMesh = _mesh;
    } else {
        engine::logf(engine::LogLevel::Warning, "Lighsaber on ", object().path(), ": no _meshParent; the trail is not drawn");
    }
    tint(_meshParent.get(), kTrailColour, _colour, "trail");
    tint(_blade.get(), kBladeColour, _colour, "blade");
    const size_t n = static_cast<size_t>(_trailFrameLength) * NUM_VERTICES;
    // Frames not yet written sit at the blade, not at the world's origin, so the trail's bounds
    // hold only where the blade has been.
    _vertices.assign(n, basePosition());
    _triangles.assign(n, 0);
    _previousTipPosition = tipPosition();
    _previousBasePosition = basePosition();
}

void Lighsaber::onLateFrame() {
    if (!_mesh) return;
    if (_frameCount == _trailFrameLength * NUM_VERTICES) _frameCount = 0;
    const int f = _frameCount;
    const Vec3 B = basePosition(), T = tipPosition(), PT = _previousTipPosition, PB = _previousBasePosition;
    const Vec3 frame[NUM_VERTICES] = {B, T, PT, B, PT, T, PT, B, PB, PT, PB, B};
    for (int i = 0; i < NUM_VERTICES; ++i) {
        _vertices[f + i] = frame[i];
        _triangles[f + i] = f + i;
    }
    _mesh->vertices = _vertices;
    _mesh->indices.assign(_triangles.begin(), _triangles.end());
    _mesh->markChanged();
    _previousTipPosition = T;
    _previousBasePosition = B;
    _frameCount += NUM_VERTICES;
}

void Lighsaber::onTriggerEnter(engine::Collider&) {
    _triggerEnterTipPosition = tipPosition();
    _triggerEnterBasePosition = basePosition();
}

Lighsaber::Cut Lighsaber::planeFor(const engine::Transform& target, Vec3 enterTip, Vec3 enterBase, Vec3 exitTip) {
    const Vec3 side1 = exitTip - enterTip;
    const Vec3 side2 = exitTip - enterBase;
    const Vec3 n = normalizedOrZero(glm::cross(side1, side2));
    const engine::Mat4& M = target.localToWorld();
    const Vec3 nl = normalizedOrZero(Vec3(glm::transpose(M) * engine::Vec4(n, 0)));
    const Vec3 p = target.inverseTransformPoint(enterTip);
    Cut c{engine::SlicePlane::through(p, nl), nl};
    if (glm::dot(nl, Vec3(0, 1, 0)) < 0) c.plane = c.plane.flipped();
    return c;
}

void Lighsaber::onTriggerExit(engine::Collider& other) {
    _triggerExitTipPosition = tipPosition();
    engine::SceneObject& target = other.object();
    // Only marked objects are cut; the layers should already keep everything else away.
    if (target.isDestroyed() || !target.getComponent<engine::Cuttable>()) return;
    const Cut cut = planeFor(target.transform(), _triggerEnterTipPosition, _triggerEnterBasePosition,
                             _triggerExitTipPosition);
    engine::ObjectSlices pieces = engine::sliceObject(target, cut.plane);
    if (!pieces.cut()) {
        // Nothing was cut (a still blade, a plane past the mesh): the object stays whole rather
        // than vanishing without pieces.
        return;
    }
    ++_cuts;
    engine::SceneObject* first = pieces.pieces[0].get();
    engine::SceneObject* second = pieces.pieces[1].get();
    engine::Trace::record("slice")
        .add("obj", target.name())
        .add("piece1", first ? first->name() : std::string())
        .add("tris1", pieces.triangles[0])
        .add("piece2", second ? second->name() : std::string())
        .add("tris2", pieces.triangles[1]);
    world().destroy(target);
    if (engine::PhysicsBody* body = second ? second->getComponent<engine::PhysicsBody>() : nullptr)
        body->addForce(cut.localNormal + Vec3(0, 1, 0) * _forceAppliedToCut, engine::PushMode::Impulse);
}

void Lighsaber::reflect(engine::TypeBuilder<Lighsaber>& t) {
    t.field("_blade", &Lighsaber::_blade);
    t.field("_tip", &Lighsaber::_tip);
    t.field("_base", &Lighsaber::_base);
    t.field("_meshParent", &Lighsaber::_meshParent);
    t.field("_trailFrameLength", &Lighsaber::_trailFrameLength);
    t.field("_colour", &Lighsaber::_colour);
    t.field("_forceAppliedToCut", &Lighsaber::_forceAppliedToCut);
    t.property("FrameCount", &Lighsaber::FrameCount);
    t.property("CutCount", &Lighsaber::CutCount);
}
