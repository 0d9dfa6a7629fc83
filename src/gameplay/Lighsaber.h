#pragma once
// A blade that draws a short trail behind itself and cuts what passes through it.
//
// Trail: a mesh in world coordinates, rebuilt every frame after all per-frame updates from
// the tip and base markers, 12 vertices per frame in a ring buffer of _trailFrameLength frames:
// for f = the first vertex of this frame, B/T the base and tip now and PB/PT a frame ago,
//   f+0..f+11 = B T PT  B PT T  PT B PB  PT PB B
// i.e. the sweep of the outer edge and the rest of the quad, each in both windings so the
// trail shows from both sides. The oldest frame is overwritten next.
//
// Cut: when an object with a Cuttable marker leaves the blade's trigger volume, the plane
// through the tip at entry, the base at entry and the tip at exit is taken into the object's
// frame (normal by the transpose of its local-to-world matrix, point by its inverse transform),
// turned to face upwards, and handed to the mesh slicer; the object is then destroyed and the
// second piece pushed once by (local normal before turning) + up × _forceAppliedToCut.
// Which objects reach the volume at all is up to the physics layers (see physics_layers.h).
// Each cut writes a `slice` trace record.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/scene_object.h"
#include "platform/mesh/slicer.h"
#include "platform/reflect/registry.h"
#include "platform/render/mesh.h"

class Lighsaber : public engine::Component {
    ENGINE_REFLECT(Lighsaber)
public:
    static constexpr int NUM_VERTICES = 12;

    engine::Ref<engine::SceneObject> _blade;
    engine::Ref<engine::SceneObject> _tip;
    engine::Ref<engine::SceneObject> _base;
    engine::Ref<engine::SceneObject> _meshParent;
    int _trailFrameLength = 3;
    engine::Color _colour{1, 0, 0, 1};
    float _forceAppliedToCut = 3.0f;

    void onStart() override;
    void onLateFrame() override;
    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerExit(engine::Collider& other) override;

    // For tests and tools.
    const std::vector<engine::Vec3>& TrailVertices() const { return _vertices; }
    const std::vector<int>& TrailTriangles() const { return _triangles; }
    int FrameCount() const { return _frameCount; }
    const engine::Mesh* TrailMesh() const { return _mesh.get(); }
    int CutCount() const { return _cuts; }

    // The plane the blade swept, in `target`'s local frame and turned upwards, and the push for
    // the second piece (from the normal before turning). Exposed so the geometry can be checked
    // without physics.
    struct Cut {
        engine::SlicePlane plane;
        engine::Vec3 localNormal{0};
    };
    static Cut planeFor(const engine::Transform& target, engine::Vec3 enterTip, engine::Vec3 enterBase,
                        engine::Vec3 exitTip);

private:
    engine::Vec3 tipPosition() const;
    engine::Vec3 basePosition() const;

    std::shared_ptr<engine::Mesh> _mesh;
    std::vector<engine::Vec3> _vertices;
    std::vector<int> _triangles;
    int _frameCount = 0;
    engine::Vec3 _previousTipPosition{0};
    engine::Vec3 _previousBasePosition{0};
    engine::Vec3 _triggerEnterTipPosition{0};
    engine::Vec3 _triggerEnterBasePosition{0};
    engine::Vec3 _triggerExitTipPosition{0};
    int _cuts = 0;
};
