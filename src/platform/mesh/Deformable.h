#pragma once
// A deformable mesh: each frame (late, after the per-frame hooks have moved the deformers) it
// takes the original vertices of the object's mesh, runs the active deformers in list order,
// and writes the result, with recomputed normals, into its own output mesh, which it puts into
// the object's MeshSlot in place of the original. The first mesh found in the filter becomes
// the original; a mesh put into the filter later by someone else becomes the new original.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/mesh/Deformer.h"
#include "platform/render/MeshSlot.h"
#include "platform/reflect/registry.h"

namespace engine {

class Deformable : public Component {
    ENGINE_REFLECT(Deformable)
public:
    std::vector<Ref<Deformer>> deformers;

    // Appends a deformer (once); it takes part from the next pass.
    void AddDeformer(Deformer* d);
    // One deformation pass now (also run every frame from onLateFrame).
    void Deform();

    const std::shared_ptr<Mesh>& originalMesh() const { return original_; }
    const std::shared_ptr<Mesh>& outputMesh() const { return output_; }

    void onLateFrame() override;

private:
    bool setUp(MeshSlot& filter);
    std::shared_ptr<Mesh> original_;
    std::shared_ptr<Mesh> output_;
    std::vector<Vec3> work_;
    unsigned originalVersion_ = 0;
};

// Smooth area-weighted normals into `normals` (resized to the vertex count; no allocation when
// it already has that size). Triangles with an index out of range are skipped.
void computeNormals(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices, std::vector<Vec3>& normals);

void registerMeshTypes();

} // namespace engine
