#pragma once
// The mesh slicer: splits a mesh along a plane into two pieces, and a scene object into two
// new scene objects with the pieces' meshes, materials, colliders and rigid bodies.
//
// Plane: points p with dot(normal, p) + distance = 0, given in the mesh's (the object's local)
// coordinates. The normal need not be unit length.
//
// Fixed piece order: pieces[0] is the part on the normal's side (dot(normal, p) + distance > 0),
// pieces[1] the part on the other side. Triangles are kept in input order within a piece; the
// cut face follows them.
//
// Cut face ("cap"): the outlines where the plane crosses a closed mesh are joined into loops and
// triangulated, holes included (cutting a ring across gives two discs per piece; cutting a
// hollow tube lengthwise gives a ring-shaped cap). Cap vertices face out of their piece (the
// first piece's cap looks along -normal, the second's along +normal) and get planar uvs
// (the mesh's bounds mapped to 0..1 around the cut centre). Closed input gives closed pieces
// (welded by position, every edge shared by two triangles); open input gets caps only where its
// outline closes.
//
// Robustness: vertices within a small distance of the plane (1e-5 of the mesh's size) count as
// on it and belong to both pieces without new vertices; degenerate triangles (zero area or bad
// indices) and vertices that are not finite are dropped; a zero or non-finite normal, a mesh
// without triangles and a plane that misses the mesh (every triangle on one side) cut nothing:
// the result then holds no pieces and `problem` says why. Nothing here can produce a NaN.
//
// Deterministic: the same mesh and plane give the same output arrays, bit for bit (no
// address-dependent order, no hashing of pointers, fixed iteration order everywhere).
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/render/mesh.h"

namespace engine {

class SceneObject;

struct SlicePlane {
    Vec3 normal{0, 1, 0};
    float distance = 0;

    // The plane through `point` with `normal`.
    static SlicePlane through(Vec3 point, Vec3 normal) { return {normal, -glm::dot(normal, point)}; }
    SlicePlane flipped() const { return {-normal, -distance}; }
    float side(Vec3 p) const { return glm::dot(normal, p) + distance; }
};

struct MeshSlices {
    // [0]: the normal's side, [1]: the other side. Each holds its surface triangles first, then
    // its cap triangles from index capStart (in `indices`, a multiple of 3).
    Mesh pieces[2];
    size_t capStart[2]{0, 0};
    int droppedTriangles = 0;  // degenerate or invalid input triangles left out
    int openOutlines = 0;      // cut outlines that did not close (open input): not capped
    std::string problem;       // why nothing was cut; empty when both pieces exist

    bool cut() const { return problem.empty(); }
    int triangleCount(int piece) const { return static_cast<int>(pieces[piece].indices.size() / 3); }
};

MeshSlices sliceMesh(const Mesh& mesh, const SlicePlane& plane);

// Signed volume enclosed by a closed mesh (positive for outward-facing triangles).
float meshVolume(const Mesh& mesh);

struct ObjectSlices {
    Ref<SceneObject> pieces[2];  // same order as MeshSlices; both empty when nothing was cut
    int triangles[2]{0, 0};
    std::string problem;
    bool cut() const { return problem.empty(); }
};

// Cuts `obj` (its MeshSlot's mesh) along `localPlane`. On success two new root objects in the
// object's scene, named "<name> piece 1" and "<name> piece 2", take its world pose and each get:
// a MeshSlot with the piece's mesh, a MeshDrawer with the object's material (its own tinted
// copy when it has one), the cut face drawn with the Cuttable's capMaterial when one is set (as
// a child object "Cap"), a MeshVolume fitting the piece, and a PhysicsBody (mass shared out by
// volume, the object's velocity). The object itself is left alone: callers destroy it.
// When nothing can be cut (no mesh, see sliceMesh) no object is made, the reason is logged
// once with the object's path, and returned in `problem`.
ObjectSlices sliceObject(SceneObject& obj, const SlicePlane& localPlane);

} // namespace engine
