#pragma once
// Swells (factor > 0) or pinches (factor < 0) the mesh around the deformer's plane: points
// within `range` of the deformer along its `axis` (0 x, 1 y, 2 z) move away from that axis by
// factor × their distance to it, most at the deformer and fading smoothly to nothing at `range`.
#include "platform/mesh/Deformer.h"

namespace engine {

class BulgeDeformer : public Deformer {
    ENGINE_REFLECT(BulgeDeformer)
public:
    float factor = 0;
    int axis = 1;
    float range = 0.5f;
    void deform(Vec3* points, size_t n, const Mat4& toLocal, const Mat4& toMesh) const override;
    void deformArrays(PointArrays& points, const Mat4& toLocal, const Mat4& toMesh, DeformScratch& scratch) const override;
    bool keepsBoxes() const override { return true; }
    void appendSettings(std::vector<uint32_t>& out) const override { appendBits(out, factor, axis, range); }
};

} // namespace engine
