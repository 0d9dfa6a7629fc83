#pragma once
// Meshes built in code: the player's rounded body, the ring, foam and bubbles, props, ground and
// grass. Every mesh has one normal and one uv per vertex and counter-clockwise triangles seen
// from outside. Shapes made by turning a profile about y repeat the seam column (and pole
// points) so uvs wrap cleanly; welded by position they are closed surfaces.
#include <cstdint>
#include <map>
#include <utility>

#include "platform/render/mesh.h"

namespace engine::procedural {

// A capsule-like body of `radius`, total `height` (at least 2 × radius) along y, centred on the
// origin, with at least `minVertices` vertices (more detail around and along it as it grows).
Mesh roundedBody(float radius, float height, int minVertices);
// The same with explicit detail: `segments` around, `capRings` per half-sphere end, and
// `bodyRings` cuts along the straight part.
Mesh capsule(float radius, float height, int segments, int capRings, int bodyRings);
Mesh sphere(float radius, int segments, int rings);
// A ring about the y axis: `majorRadius` to the tube's centre, `minorRadius` of the tube.
Mesh torus(float majorRadius, float minorRadius, int majorSegments, int minorSegments);
// A lumpy sphere: radius varied smoothly by up to ± lumpiness × radius, the same for a seed.
Mesh blob(float radius, int segments, int rings, float lumpiness, uint32_t seed);
// The same lumped from `unitSphere` (sphere(1, segments, rings)) instead of the run's kept one:
// reaches no engine state, so any thread may make blobs this way.
Mesh blob(const Mesh& unitSphere, float radius, int segments, float lumpiness, uint32_t seed);
// Unit spheres by (segments, rings), each made once: a level has dozens of blobs of a few sizes,
// each a copy of one of these with its own lumps. The run keeps one set; a thread may keep its own.
using UnitSpheres = std::map<std::pair<int, int>, Mesh>;
const Mesh& unitSphere(UnitSpheres& kept, int segments, int rings);
// An axis-aligned box centred on the origin, with flat faces (4 vertices each).
Mesh box(Vec3 size);
// A flat grid on the xz plane facing +y, centred on the origin.
Mesh plane(float width, float depth, int xSegments, int zSegments);
// A tapering blade on the xy plane rising from the origin, bending towards +z at the tip by
// `bend`. Single-sided (facing -z); the material draws both sides.
Mesh grassBlade(float width, float height, int segments, float bend);

} // namespace engine::procedural
