#pragma once
// A collider following a mesh that may be replaced every frame (the deformed body hands its
// mesh over each frame). For contacts and trigger overlaps the mesh's world bounds (an
// oriented box around the mesh's local bounds) stand in for the surface: the body only needs
// to reach dirt, gates and the finish, and exact triangle tests on a mesh that changes every
// frame would cost far more than they give. Ray casts do test the triangles, so pointer picking
// is exact. An empty or missing mesh collides with nothing.
#include <memory>

#include "platform/physics/Collider.h"
#include "platform/render/mesh.h"

namespace engine {

class MeshVolume : public Collider {
    ENGINE_REFLECT(MeshVolume)
    ENGINE_COMPONENT_KIND(MeshVolume, kKindMeshVolume)
public:
    std::shared_ptr<Mesh> sharedMesh;
    void buildShape(WorldShape& out) const override;
    bool shapeInputs(ShapeInputs& out) const override;

private:
    // Local bounds cached by mesh identity and version, so an unchanged mesh costs nothing.
    mutable const Mesh* cachedMesh_ = nullptr;
    mutable unsigned long long cachedUid_ = 0;
    mutable unsigned cachedVersion_ = 0;
    mutable Bounds cachedBounds_;
};

} // namespace engine
