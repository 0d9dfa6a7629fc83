#pragma once
// The deformable mesh's points as three arrays (x, y, z), which the deformers' four-wide paths
// read and write four points at a time, and the scratch space those paths keep between passes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace engine {

// Points per box (see PointArrays::boxes): a ring or so of a lathed mesh, whose points are
// listed ring by ring, so an effect that reaches a few rings finds the rest outside by their boxes.
constexpr size_t kBoxRun = 64;

// n real points; the arrays hold `padded` (n rounded up to four) entries, the ones past n
// copies of real points, so a four-wide step never reads past the end or meets garbage.
struct PointArrays {
    float* x = nullptr;
    float* y = nullptr;
    float* z = nullptr;
    size_t n = 0;
    size_t padded = 0;
    // When not null, a box around each run of kBoxRun entries (the last run may be shorter):
    // 8 floats per run, min x, y, z, then a flag that is nonzero when a coordinate in the run is
    // not a finite number (the box then bounds nothing), then max x, y, z and one unused.
    float* boxes = nullptr;
};

struct DeformScratch {
    std::vector<Vec3> points;          // interleaved, for deformers without a four-wide path
    // Gradient noise: the corner gradients (x, y, z, 0) of lattice points
    // [x0, x0 + nx) x [y0, y0 + ny) x [z0, z0 + nz), x fastest. Fitted again when a point that
    // needs it falls outside.
    std::vector<float> lattice;
    int x0 = 0, y0 = 0, z0 = 0, nx = 0, ny = 0, nz = 0;
    // A deformer's per-point values that depend only on its input points and on the settings
    // in `key`, kept from the last pass in `cache`, with the input bits they were worked out
    // from: four points whose input bits are still those take theirs instead of working them out.
    std::vector<uint32_t> key;
    std::vector<float> cache;
};

} // namespace engine
