#pragma once
// Our own gradient (Perlin-style) and cellular noise, both deterministic and allocation free.
#include "platform/core/math.h"

namespace engine::noise {

// Smooth gradient noise, roughly in [-1, 1], zero at integer lattice points.
float perlin(float x, float y, float z);
// Distance from the point to the nearest feature point of a jittered grid (one point per unit
// cell), in [0, ~1.5].
float cellular(float x, float y, float z);

// The same two functions for many points in a row: each remembers the lattice cell of the last
// point (its corner gradients, or the feature points of it and its 26 neighbours), so points
// that fall into the same cell, as neighbouring vertices of a mesh mostly do, skip the hashing.
// Results are exactly those of perlin() and cellular().
class PerlinSampler {
public:
    float operator()(float x, float y, float z);

private:
    int cx_ = 0, cy_ = 0, cz_ = 0;
    bool valid_ = false;
    unsigned char g_[8] = {};
};

class CellularSampler {
public:
    float operator()(float x, float y, float z);

private:
    int cx_ = 0, cy_ = 0, cz_ = 0;
    bool valid_ = false;
    float fp_[27][3] = {};  // feature points of the 3 x 3 x 3 cells around the last one, z then y then x
    // The same as three arrays of x, y and z, the first point repeated at the end to make 28,
    // so the distances go four at a time (the nearest of them is the same whatever the order).
    alignas(16) float lanes_[3][28] = {};
};

} // namespace engine::noise
