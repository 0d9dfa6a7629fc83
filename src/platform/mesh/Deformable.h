#pragma once
// A deformable mesh: each frame (late, after the per-frame hooks have moved the deformers) it
// takes the original vertices of the object's mesh, runs the active deformers in list order,
// and writes the result into its own output mesh, which it puts into the object's MeshSlot in
// place of the original. The output's normals are recomputed from the result when someone first
// reads them (Mesh::normals), usually the renderer drawing it: a headless frame, whose only
// reader of the deformed mesh is the collider's bounds, does not pay for them. The first mesh found in the filter becomes
// the original; a mesh put into the filter later by someone else becomes the new original.
// A pass whose inputs (the original's version, each live deformer with its settings and its
// two matrices, the output's own version) are bit for bit those of the last pass is skipped:
// its result would be the same bits, so a foam piece at rest costs only the comparison. A pass
// whose first few deformers have the inputs they had before starts from the points they gave
// then, and a deformer may keep per-point values for points whose input bits did not change
// (the gradient noise does): the same bits again, at a fraction of the cost. The pass also
// hands the deformers boxes around runs of points (PointArrays::boxes) while its steps keep
// them, so a bulge passes over the runs outside its reach without testing their points.
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/mesh/Deformer.h"
#include "platform/render/MeshSlot.h"
#include "platform/reflect/registry.h"

namespace engine {

// Which triangles add to each vertex's normal, for computeNormalsFromLists (below).
struct NormalLists {
    std::vector<uint32_t> start;      // vertex v's triangles are triangles[start[v] .. start[v + 1])
    std::vector<uint32_t> triangles;
    // Per four vertices: 1 or 2 when each of their lists is the first one's with every triangle
    // number moved on by that much per vertex (rows of a grid), so their triangles' normals load
    // as a run instead of one by one; else 0.
    std::vector<uint8_t> step;
    // Per eight triangles: 1 when the even four and the odd four each have every corner one
    // vertex on from the one two triangles before (the two halves of a grid's quads, row by
    // row), so their corners load as runs instead of one by one; else 0.
    std::vector<uint8_t> faceRuns;
};

class DeformedNormals;

class Deformable : public Component {
    ENGINE_REFLECT(Deformable)
public:
    std::vector<Ref<Deformer>> deformers;

    // Appends a deformer (once); it takes part from the next pass.
    void AddDeformer(Deformer* d);
    // One deformation pass now (also run every frame from onLateFrame).
    void Deform();
    // Which code computes the passes: the four-wide one on point arrays (the default) or the
    // plain per-point one it must match bit for bit, kept as the reference for that check.
    enum class Path { Arrays, Reference };
    void setPath(Path p) {
        path_ = p;
        lastInputs_.clear();
        checkInputs_.clear();
    }

    const std::shared_ptr<Mesh>& originalMesh() const { return original_; }
    const std::shared_ptr<Mesh>& outputMesh() const { return output_; }

    void onLateFrame() override;

private:
    bool setUp(MeshSlot& filter);
    std::shared_ptr<Mesh> original_;
    std::shared_ptr<Mesh> output_;
    // One live deformer of this pass with the matrices into and out of its space.
    struct Step {
        Deformer* deformer;
        Mat4 toLocal, toMesh;
    };
    void deformReference();
    void deformArrays();
    size_t unchangedLeadingSteps() const;
    Path path_ = Path::Arrays;
    std::vector<Vec3> work_;
    // The original's points as arrays (refreshed with it), this pass's points, the scratch of
    // each step's four-wide path, and what works out the output's normals when they are read
    // (it takes each pass's points, and belongs to the output mesh it was made with).
    std::vector<float> originalX_, originalY_, originalZ_, x_, y_, z_;
    std::vector<DeformScratch> scratch_;
    std::shared_ptr<DeformedNormals> normals_;
    std::vector<Step> steps_;
    std::vector<uint32_t> inputs_, lastInputs_;  // what this pass and the last one depended on
    // Where each step's words start in inputs_ (and one past the last step's), this pass and last.
    std::vector<size_t> stepStart_, lastStepStart_;
    // The points after the first checkSteps_ steps of a recent pass, and the words (all of
    // inputs_ before those steps' end but the output's version) they were made from: a pass
    // whose leading steps still have those inputs starts from there. Usually the steps before
    // the one that changes every frame (the scrolling noise behind the ring's bulges).
    std::vector<float> checkX_, checkY_, checkZ_;
    std::vector<uint32_t> checkInputs_;
    size_t checkSteps_ = 0;
    // Boxes around runs of points (PointArrays::boxes): the original's, this pass's (kept up to
    // date by the steps that keep them), and the checkpoint's when its steps kept them.
    std::vector<float> originalBoxes_, boxes_, checkBoxes_;
    bool checkHasBoxes_ = false;
    unsigned originalVersion_ = 0;
};

// Smooth area-weighted normals into `normals` (resized to the vertex count; no allocation when
// it already has that size). Triangles with an index out of range are skipped.
void computeNormals(const std::vector<Vec3>& vertices, const std::vector<uint32_t>& indices, std::vector<Vec3>& normals);

// The same normals, bit for bit, in steps that suit a mesh deformed every frame: the lists once
// per index list (for each vertex, the triangles that add to its normal, in the order
// computeNormals adds them), then per pass the triangles' normals and each vertex's sum of its
// own, four vertices at a time.
void buildNormalLists(size_t vertexCount, const std::vector<uint32_t>& indices, NormalLists& lists);
// `faces` is scratch: the triangles' normals as three arrays.
void computeNormalsFromLists(const PointArrays& vertices, const std::vector<uint32_t>& indices, const NormalLists& lists,
                             std::vector<float>& faces, std::vector<Vec3>& normals);

void registerMeshTypes();

} // namespace engine
