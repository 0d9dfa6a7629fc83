#pragma once
// Turns points about the deformer's up (local y) axis, by `startAngle` at the lowest point of
// the mesh along that axis and `endAngle` at the highest, in between linearly (degrees).
#include "platform/mesh/Deformer.h"

namespace engine {

class TwistDeformer : public Deformer {
    ENGINE_REFLECT(TwistDeformer)
public:
    float startAngle = 0;
    float endAngle = 0;
    void deform(Vec3* points, size_t n, const Mat4& toLocal, const Mat4& toMesh) const override;
    void appendSettings(std::vector<uint32_t>& out) const override { appendBits(out, startAngle, endAngle); }
};

} // namespace engine
