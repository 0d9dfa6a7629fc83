// The sampled noise used by the deformers (cell caches, skipped far cells, the gradient table)
// must give exactly what the straightforward evaluation gives, point by point and in any order;
// and the procedural mesh component fills the filter from scene numbers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/mesh/CellularNoiseDeformer.h"
#include "platform/mesh/Deformable.h"
#include "platform/mesh/ProceduralMesh.h"
#include "platform/mesh/noise.h"

namespace {

// The plain evaluation: every one of the 27 cells, a switch for the gradients.
uint32_t hash3(int x, int y, int z) {
    // The cell indices go to unsigned before the multiplication, so negative cells wrap modulo
    // 2^32 with a defined result instead of overflowing a signed int. Multiplication binds tighter
    // than ^, so this is three products XORed together.
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 static_cast<uint32_t>(z) * 0xcb1ab31fu;
    // The shift and multiply rounds mix high bits down into low ones. That matters because the
    // callers use h % 12 for a gradient and three separate ten-bit fields for a point.
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}
float grad(uint32_t h, float x, float y, float z) {
    // The remainder picks one of twelve gradients, each with two of the three components at plus
    // or minus one. A hash of 14 gives 14 % 12 = 2 and so x - y.
    switch (h % 12u) {
        case 0: return x + y;
        case 1: return -x + y;
        case 2: return x - y;
        case 3: return -x - y;
        case 4: return x + z;
        case 5: return -x + z;
        case 6: return x - z;
        case 7: return -x - z;
        case 8: return y + z;
        case 9: return -y + z;
        case 10: return y - z;
        default: return -y - z;
    }
}
// Runs from 0 at t = 0 to 1 at t = 1 with zero slope at both ends, so neighbouring cells join
// smoothly. At t = 0.5 it is 0.125 * (0.5 * -12 + 10) = 0.5.
float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
float lerp(float a, float b, float t) { return a + (b - a) * t; }
float plainPerlin(float x, float y, float z) {
    // floor and not a plain cast: a cast rounds towards zero, while -0.25 must fall in cell -1
    // with the fraction 0.75.
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
    x -= fx;
    y -= fy;
    z -= fz;
    float u = fade(x), v = fade(y), w = fade(z);
    // Each corner's gradient takes the offset from that same corner, hence x - 1 for the corners
    // at ix + 1.
    float n000 = grad(hash3(ix, iy, iz), x, y, z);
    float n100 = grad(hash3(ix + 1, iy, iz), x - 1, y, z);
    float n010 = grad(hash3(ix, iy + 1, iz), x, y - 1, z);
    float n110 = grad(hash3(ix + 1, iy + 1, iz), x - 1, y - 1, z);
    float n001 = grad(hash3(ix, iy, iz + 1), x, y, z - 1);
    float n101 = grad(hash3(ix + 1, iy, iz + 1), x - 1, y, z - 1);
    float n011 = grad(hash3(ix, iy + 1, iz + 1), x, y - 1, z - 1);
    float n111 = grad(hash3(ix + 1, iy + 1, iz + 1), x - 1, y - 1, z - 1);
    // Blends along x, then y, then z. The results are compared with !=, so even the order of these
    // float operations counts.
    return lerp(lerp(lerp(n000, n100, u), lerp(n010, n110, u), v), lerp(lerp(n001, n101, u), lerp(n011, n111, u), v), w);
}
float plainCellular(float x, float y, float z) {
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int ix = static_cast<int>(fx), iy = static_cast<int>(fy), iz = static_cast<int>(fz);
    // Larger than any squared distance met here, so the first cell point visited replaces it.
    float best = 1e30f;
    constexpr float kInv = 1.0f / 1024.0f;
    for (int dz = -1; dz <= 1; ++dz)
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                uint32_t h = hash3(ix + dx, iy + dy, iz + dz);
                // The three ten-bit fields of the hash place one point in each cell: 512 gives
                // 0.5, and the largest, 1023, stays just short of the next cell.
                float px = fx + dx + (h & 1023u) * kInv;
                float py = fy + dy + ((h >> 10) & 1023u) * kInv;
                float pz = fz + dz + ((h >> 20) & 1023u) * kInv;
                float ddx = px - x, ddy = py - y, ddz = pz - z;
                best = std::min(best, ddx * ddx + ddy * ddy + ddz * ddz);
            }
    // Squared distances have the same order as distances, so one root at the end is enough.
    return std::sqrt(best);
}

TEST(NoiseSamplers, GiveExactlyThePlainValuesForScatteredAndNeighbouringPoints) {
    // The fixed seed repeats the same points on each run. Both samplers live through the whole
    // test, so whatever they remember from one point is carried into the next.
    engine::RandomGenerator rng(3);
    engine::noise::PerlinSampler perlin;
    engine::noise::CellularSampler cellular;
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        // Runs of nearby points (cache hits) broken by jumps (misses), negative cells included.
        float x = rng.range(-20.0f, 20.0f), y = rng.range(-20.0f, 20.0f), z = rng.range(-20.0f, 20.0f);
        for (int k = 0; k < 4; ++k) {
            float px = x + 0.07f * k, py = y - 0.05f * k, pz = z + 0.031f * k;
            // A comparison adds 0 or 1, with no tolerance. The sampler objects and the free
            // functions are both held against the plain values.
            mismatches += perlin(px, py, pz) != plainPerlin(px, py, pz);
            mismatches += cellular(px, py, pz) != plainCellular(px, py, pz);
            mismatches += engine::noise::perlin(px, py, pz) != plainPerlin(px, py, pz);
            mismatches += engine::noise::cellular(px, py, pz) != plainCellular(px, py, pz);
        }
    }
    // Integer coordinates sit on cell faces, where the skip bound is zero.
    for (int i = -3; i <= 3; ++i)
        for (int j = -3; j <= 3; ++j) {
            float a = static_cast<float>(i), b = static_cast<float>(j);
            mismatches += cellular(a, b, 0.5f) != plainCellular(a, b, 0.5f);
            mismatches += perlin(a, b, 0.5f) != plainPerlin(a, b, 0.5f);
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(ProceduralMeshComponent, FillsTheFilterSharesEqualShapesAndRejectsUnknownOnes) {
    engine::registerMeshTypes();
    engine::World world;
    world.setBuildList({"t"});
    world.setSceneBuilder([](engine::World&, engine::Scene&) { return true; });
    world.loadScene(0);
    auto& a = world.createObject("a").addComponent<engine::ProceduralMesh>();
    a.shape = "body";
    a.minVertices = 2000;
    ASSERT_TRUE(a.Build());
    auto* fa = a.getComponent<engine::MeshSlot>();
    ASSERT_NE(fa, nullptr);
    EXPECT_GE(fa->vertexCount(), 2000);
    auto& b = world.createObject("b").addComponent<engine::ProceduralMesh>();
    b.shape = "body";
    b.minVertices = 2000;
    b.Build();
    // Compares the pointers and not the contents: equal shape and minVertices must lead to one
    // mesh.
    EXPECT_EQ(b.getComponent<engine::MeshSlot>()->sharedMesh, fa->sharedMesh);
    auto& c = world.createObject("c").addComponent<engine::ProceduralMesh>();
    c.shape = "teapot";
    EXPECT_FALSE(c.Build());
}

TEST(ProceduralMeshComponent, AMeshScaledToNothingIsLeftFiniteInsteadOfTurningIntoNotANumber) {
    engine::registerMeshTypes();
    engine::World world;
    world.setBuildList({"t"});
    world.setSceneBuilder([](engine::World&, engine::Scene&) { return true; });
    world.loadScene(0);
    auto& piece = world.createObject("piece");
    piece.transform().setLocalScale({0, 0, 0});
    auto& pm = piece.addComponent<engine::ProceduralMesh>();
    pm.shape = "blob";
    pm.Build();
    auto& def = piece.addComponent<engine::Deformable>();
    // The noise object is a child of the piece, so it inherits the zero scale, which has no
    // inverse.
    auto& noise = world.createObject("noise", &piece.transform()).addComponent<engine::CellularNoiseDeformer>();
    def.AddDeformer(&noise);
    def.Deform();
    // The sum is not finite as soon as one component is not, so one check covers all three.
    for (const engine::Vec3& v : def.outputMesh()->vertices) ASSERT_TRUE(std::isfinite(v.x + v.y + v.z));
    piece.transform().setLocalScale({1, 1, 1});
    def.Deform();
    EXPECT_NE(def.outputMesh()->vertices, def.originalMesh()->vertices) << "deformed again once it has a size";
}

} // namespace
