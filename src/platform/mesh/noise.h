#pragma once
// Our own gradient (Perlin-style) and cellular noise, both deterministic and allocation free.
#include "platform/core/math.h"

namespace engine::noise {

// Smooth gradient noise, roughly in [-1, 1], zero at integer lattice points.
float perlin(float x, float y, float z);
// Distance from the point to the nearest feature point of a jittered grid (one point per unit
// cell), in [0, ~1.5].
float cellular(float x, float y, float z);

} // namespace engine::noise
