/*
 * Builds triangle meshes in code: surfaces turned about y, tori, boxes, flat grids and grass
 * blades. capsule() and sphere() list a profile of (radius, y, v) points from the bottom up and
 * hand it to lathe(), which makes the vertices, uvs, triangles and normals. blob() copies a unit
 * sphere, taken from a kept map or passed in, and moves its vertices in or out with noise. Only
 * the overload of blob() that takes no sphere looks up state in Services; the others work from
 * their arguments.
 */
#include "platform/mesh/procedural.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "platform/mesh/Deformable.h"
#include "platform/mesh/noise.h"
#include "platform/core/portable_math.h"
#include "platform/core/services.h"

namespace engine::procedural {

namespace {
constexpr float kPi = 3.14159265358979f;

// Turns a profile (radius, y, v), listed from bottom to top, about the y axis.
Mesh lathe(const std::vector<Vec3>& profile, int segments) {
    Mesh m;
    segments = std::max(segments, 3);
    const int rows = static_cast<int>(profile.size());
    const int cols = segments + 1;
    m.vertices.reserve(static_cast<size_t>(rows) * cols);
    m.uvs.reserve(static_cast<size_t>(rows) * cols);
    for (int r = 0; r < rows; ++r)
        for (int s = 0; s < cols; ++s) {
            // The modulo puts the last column at angle 0, not 2π, so the seam copy matches column
            // 0 bit for bit, while its u below still reaches 1.
            float a = 2 * kPi * static_cast<float>(s % segments) / static_cast<float>(segments);
            float rad = profile[r].x;
            // Angles run towards -z; with rows listed upwards, that is what makes a, b, d
            // counter-clockwise from outside.
            m.vertices.emplace_back(rad * pm::cos(a), profile[r].y, -rad * pm::sin(a));
            m.uvs.emplace_back(static_cast<float>(s) / static_cast<float>(segments), profile[r].z);
        }
    for (int r = 0; r + 1 < rows; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t a = r * cols + s, b = a + 1, c = a + cols, d = c + 1;
            // Skip triangles collapsed onto a pole.
            if (profile[r].x > 0) m.indices.insert(m.indices.end(), {a, b, d});
            // At a bottom pole a and b coincide, so only this triangle is kept; at a top pole c
            // and d do, so only the one before.
            if (profile[r + 1].x > 0) m.indices.insert(m.indices.end(), {a, d, c});
        }
    computeNormals(m.vertices, m.indices, m.editNormals());
    // Pole points: one triangle each would tilt them, and the seam copy has none at all.
    for (int r : {0, rows - 1}) {
        // An end with a radius above 0 is an open rim and keeps its computed normals.
        if (profile[r].x > 0) continue;
        Vec3 n(0, r == 0 ? -1.0f : 1.0f, 0);
        for (int s = 0; s < cols; ++s) m.editNormals()[r * cols + s] = n;
    }
    return m;
}

// Gives 2 × (capRings + 1) + bodyRings - 1 rows after the clamps, a number roundedBody() relies
// on.
std::vector<Vec3> capsuleProfile(float radius, float height, int capRings, int bodyRings) {
    capRings = std::max(capRings, 2);
    bodyRings = std::max(bodyRings, 1);
    radius = std::max(radius, 0.0f);
    // Half of the straight part. A height under 2 × radius gives 0, so the shape becomes a sphere
    // of that radius, taller than asked.
    float half = std::max(height * 0.5f - radius, 0.0f);
    float total = 2 * half + 2 * radius;
    std::vector<Vec3> p;
    auto add = [&](float r, float y) { p.emplace_back(r, y, total > 0 ? (y + half + radius) / total : 0.0f); };
    for (int i = 0; i <= capRings; ++i) {  // bottom pole to equator
        float a = -kPi / 2 + kPi / 2 * static_cast<float>(i) / static_cast<float>(capRings);
        // The pole radius is written as exact 0 because the cosine of a rounded π/2 may be
        // slightly off, and lathe() knows a pole by its radius not being above 0.
        add(i == 0 ? 0.0f : radius * pm::cos(a), -half + radius * pm::sin(a));
    }
    // Starts at 1 and stops short of bodyRings since the caps add both equators: 2 rings add a
    // single row, at y = 0.
    for (int i = 1; i < bodyRings; ++i) add(radius, -half + 2 * half * static_cast<float>(i) / static_cast<float>(bodyRings));
    for (int i = 0; i <= capRings; ++i) {  // equator to top pole
        float a = kPi / 2 * static_cast<float>(i) / static_cast<float>(capRings);
        add(i == capRings ? 0.0f : radius * pm::cos(a), half + radius * pm::sin(a));
    }
    return p;
}
} // namespace

Mesh capsule(float radius, float height, int segments, int capRings, int bodyRings) {
    return lathe(capsuleProfile(radius, height, capRings, bodyRings), segments);
}

Mesh roundedBody(float radius, float height, int minVertices) {
    // Grow detail evenly until the count is reached: segments around = 2 × rows along.
    int segments = 8, capRings = 2, bodyRings = 2;
    // Must match what capsuleProfile() and lathe() emit, columns times rows. It starts at 9 × 7 =
    // 63; asking for 100 passes 77 and stops at 13 × 9 = 117, with 12 segments and 3 cap rings.
    auto count = [&] { return (segments + 1) * (2 * (capRings + 1) + bodyRings - 1); };
    while (count() < minVertices) {
        segments += 2;
        if (segments % 4 == 0) ++capRings;
        if (segments % 8 == 0) ++bodyRings;
    }
    return capsule(radius, height, segments, capRings, bodyRings);
}

Mesh sphere(float radius, int segments, int rings) {
    rings = std::max(rings, 2);
    std::vector<Vec3> p;
    for (int i = 0; i <= rings; ++i) {
        float a = -kPi / 2 + kPi * static_cast<float>(i) / static_cast<float>(rings);
        float r = (i == 0 || i == rings) ? 0.0f : radius * pm::cos(a);
        p.emplace_back(r, radius * pm::sin(a), static_cast<float>(i) / static_cast<float>(rings));
    }
    return lathe(p, segments);
}

namespace {
// The run's unit spheres.
struct KeptUnitSpheres {
    // Wrapped in a type of its own because Services looks state up by type.
    UnitSpheres bySize;
};
} // namespace

// The key holds the counts as passed, before sphere() clamps them. The reference stays good as
// more sizes are added, since a std::map never moves its nodes. Nothing locks here, so threads
// must not share one map unguarded.
const Mesh& unitSphere(UnitSpheres& kept, int segments, int rings) {
    auto unit = kept.find({segments, rings});
    if (unit == kept.end()) unit = kept.emplace(std::make_pair(segments, rings), sphere(1.0f, segments, rings)).first;
    return unit->second;
}

Mesh blob(float radius, int segments, int rings, float lumpiness, uint32_t seed) {
    return blob(unitSphere(Services::current().get<KeptUnitSpheres>().bySize, segments, rings), radius, segments,
                lumpiness, seed);
}

// `segments` must be the count the unit sphere was made with: it gives the length of the pole rows
// restored at the end.
Mesh blob(const Mesh& unitSphere, float radius, int segments, float lumpiness, uint32_t seed) {
    // The arrays only: a mesh of its own (its own uid, which renderers key their buffers by).
    Mesh m;
    m.vertices = unitSphere.vertices;
    m.editNormals() = unitSphere.normals();
    m.uvs = unitSphere.uvs;
    m.colors = unitSphere.colors;
    m.indices = unitSphere.indices;
    // Shifts the sampled part of the noise by seed. The modulo keeps the shift under 1617, where
    // floats still resolve small steps; seeds 7 and 1007 give the same blob.
    float o = static_cast<float>(seed % 1000u) * 1.618f;
    // Noise is sampled on the unit sphere, before scaling, so the radius does not change the
    // pattern of lumps.
    for (Vec3& v : m.vertices) {
        // Seam and pole copies share a position, so they get the same radius: no cracks.
        float k = 1 + lumpiness * noise::perlin(v.x * 1.5f + o, v.y * 1.5f + o * 0.5f, v.z * 1.5f);
        v *= radius * k;
    }
    // Keep the poles' straight normals from sphere(); the rest follow the lumps.
    std::vector<Vec3> poles(m.normals());
    computeNormals(m.vertices, m.indices, m.editNormals());
    // Repeats the clamp in lathe(): 2 segments still mean 4 columns.
    const size_t cols = static_cast<size_t>(std::max(segments, 3)) + 1;
    std::vector<Vec3>& normals = m.editNormals();
    // The pole rows are the first and last `cols` vertices, so one loop fills both, the last from
    // the end backwards.
    for (size_t i = 0; i < cols; ++i) {
        normals[i] = poles[i];
        normals[normals.size() - 1 - i] = poles[poles.size() - 1 - i];
    }
    return m;
}

Mesh torus(float majorRadius, float minorRadius, int majorSegments, int minorSegments) {
    majorSegments = std::max(majorSegments, 3);
    minorSegments = std::max(minorSegments, 3);
    Mesh m;
    const int cols = majorSegments + 1, rows = minorSegments + 1;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < cols; ++i) {
            // Both angles wrap by modulo as in lathe(), so the seams around the ring and around
            // the tube close exactly.
            float u = 2 * kPi * static_cast<float>(i % majorSegments) / static_cast<float>(majorSegments);
            float v = 2 * kPi * static_cast<float>(j % minorSegments) / static_cast<float>(minorSegments);
            float r = majorRadius + minorRadius * pm::cos(v);
            m.vertices.emplace_back(r * pm::cos(u), minorRadius * pm::sin(v), -r * pm::sin(u));
            m.uvs.emplace_back(static_cast<float>(i) / static_cast<float>(majorSegments),
                               static_cast<float>(j) / static_cast<float>(minorSegments));
        }
    for (int j = 0; j < minorSegments; ++j)
        for (int i = 0; i < majorSegments; ++i) {
            uint32_t a = j * cols + i, b = a + 1, c = a + cols, d = c + 1;
            m.indices.insert(m.indices.end(), {a, b, d, a, d, c});
        }
    computeNormals(m.vertices, m.indices, m.editNormals());
    return m;
}

Mesh box(Vec3 size) {
    Mesh m;
    Vec3 h = size * 0.5f;
    // Each face: normal, and two in-plane axes u, v with u × v = normal.
    const Vec3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (auto& f : faces) {
        uint32_t base = static_cast<uint32_t>(m.vertices.size());
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (auto& c : corners) {
            // Scales each axis by its half size: for size (2, 4, 6) the first corner, (1, -1, 1),
            // lands at (1, -2, 3).
            m.vertices.push_back((f[0] + f[1] * c[0] + f[2] * c[1]) * h);
            m.editNormals().push_back(f[0]);
            m.uvs.emplace_back((c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f);
        }
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    return m;
}

Mesh plane(float width, float depth, int xSegments, int zSegments) {
    xSegments = std::max(xSegments, 1);
    zSegments = std::max(zSegments, 1);
    Mesh m;
    for (int j = 0; j <= zSegments; ++j)
        for (int i = 0; i <= xSegments; ++i) {
            float u = static_cast<float>(i) / static_cast<float>(xSegments);
            float v = static_cast<float>(j) / static_cast<float>(zSegments);
            m.vertices.emplace_back((u - 0.5f) * width, 0.0f, (v - 0.5f) * depth);
            m.editNormals().emplace_back(0, 1, 0);
            m.uvs.emplace_back(u, v);
        }
    const uint32_t cols = xSegments + 1;
    for (int j = 0; j < zSegments; ++j)
        for (int i = 0; i < xSegments; ++i) {
            uint32_t a = j * cols + i, b = a + 1, c = a + cols, d = c + 1;
            // Rows advance towards +z here, so the order is a, c, d to face +y; a, b, d would face
            // down.
            m.indices.insert(m.indices.end(), {a, c, d, a, d, b});
        }
    return m;
}

Mesh grassBlade(float width, float height, int segments, float bend) {
    segments = std::max(segments, 1);
    Mesh m;
    for (int i = 0; i < segments; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(segments);
        // Width shrinks linearly while the bend grows with t², so the blade leaves the ground
        // upright. With 2 segments the second pair has half the width and a quarter of the bend.
        float w = width * (1 - t) * 0.5f;
        float z = bend * t * t;
        m.vertices.emplace_back(-w, height * t, z);
        m.vertices.emplace_back(w, height * t, z);
        m.uvs.emplace_back(0, t);
        m.uvs.emplace_back(1, t);
    }
    // One vertex, not a pair, as the width is 0 here; the blade has 2 × segments + 1 vertices.
    m.vertices.emplace_back(0, height, bend);  // the tip
    m.uvs.emplace_back(0.5f, 1);
    for (int i = 0; i + 1 < segments; ++i) {
        uint32_t a = 2 * i, b = a + 1, c = a + 2, d = a + 3;
        m.indices.insert(m.indices.end(), {a, c, d, a, d, b});
    }
    uint32_t tip = static_cast<uint32_t>(m.vertices.size() - 1);
    // The topmost pair, joined to the tip by one triangle. With 1 segment the loop above adds
    // nothing and this is the whole blade.
    uint32_t l = 2 * (segments - 1), r = l + 1;
    m.indices.insert(m.indices.end(), {l, tip, r});
    computeNormals(m.vertices, m.indices, m.editNormals());
    return m;
}

} // namespace engine::procedural
