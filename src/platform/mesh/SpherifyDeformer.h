#pragma once
// Pulls points towards a sphere of `radius` around the deformer: 0 leaves them, 1 puts them
// on the sphere; negative values push them away.
#include "platform/mesh/Deformer.h"

namespace engine {

class SpherifyDeformer : public Deformer {
    ENGINE_REFLECT(SpherifyDeformer)
public:
    float factor = 0;
    float radius = 1;
    void deform(Vec3* points, size_t n, const Mat4& toLocal, const Mat4& toMesh) const override;
    void deformArrays(PointArrays& points, const Mat4& toLocal, const Mat4& toMesh, DeformScratch& scratch) const override;
    void appendSettings(std::vector<uint32_t>& out) const override { appendBits(out, factor, radius); }
};

} // namespace engine
