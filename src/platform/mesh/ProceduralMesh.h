#pragma once
// Fills the object's MeshSlot with a mesh built in code from a few numbers, so scene data can
// place bodies, rings, bubbles and props without mesh files. Objects asking for the same shape
// with the same numbers share one mesh (meshes built here are never changed afterwards; a
// deformable mesh works on its own copy).
//
// shape: "body" (radius, height, minVertices), "capsule" (radius, height, segments, rings,
// bodyRings), "sphere" (radius, segments, rings), "torus" (radius, minorRadius, segments,
// rings), "blob" (radius, segments, rings, lumpiness, seed), "box" (size), "plane" (size.x,
// size.z, segments, rings), "grassBlade" (size.x width, size.y height, segments, bend).
#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/reflect/registry.h"
#include "platform/render/mesh.h"

namespace engine {

class ProceduralMesh : public Component {
    ENGINE_REFLECT(ProceduralMesh)
public:
    std::string shape = "sphere";
    float radius = 0.5f;
    float height = 2.0f;
    float minorRadius = 0.1f;
    int minVertices = 2000;
    int segments = 16;
    int rings = 8;
    int bodyRings = 4;
    float lumpiness = 0.2f;
    int seed = 1;
    float bend = 0.1f;
    Vec3 size{1, 1, 1};

    // Builds (or takes from the cache) the mesh and puts it into the MeshSlot (added when
    // missing). Runs on creation; false (logged with the object's path) for an unknown shape.
    bool Build();
    void onCreate() override;

    // The mesh for these settings, or null for an unknown shape.
    static std::shared_ptr<Mesh> make(const ProceduralMesh& settings);
    // Has scenes read ahead make their meshes on the reading thread (once per run, after the
    // type is registered).
    static void makeMeshesAhead();
};

} // namespace engine
