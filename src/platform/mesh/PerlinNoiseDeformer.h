#pragma once
// Moves points away from (or towards) the deformer's origin by gradient (Perlin-style) noise sampled at
// point × `frequency` + `offset` (x, y, z; w shifts all three), scaled by `magnitude`.
// Scrolling the offset every frame animates the surface.
#include "platform/mesh/Deformer.h"

namespace engine {

class PerlinNoiseDeformer : public Deformer {
    ENGINE_REFLECT(PerlinNoiseDeformer)
public:
    Vec4 offset{0, 0, 0, 0};
    float magnitude = 0.1f;
    float frequency = 1.0f;
    void deform(Vec3* points, size_t n, const Mat4& toLocal, const Mat4& toMesh) const override;
    void deformArrays(PointArrays& points, const Mat4& toLocal, const Mat4& toMesh, DeformScratch& scratch) const override;
    void appendSettings(std::vector<uint32_t>& out) const override { appendBits(out, offset, magnitude, frequency); }
};

} // namespace engine
