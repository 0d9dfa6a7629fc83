// The deformers' point functions, our noise, and the deformable mesh's pass.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

#include "platform/core/frame_profile.h"
#include "platform/core/scene_object.h"
#include "platform/core/services.h"
#include "platform/mesh/BulgeDeformer.h"
#include "platform/mesh/CellularNoiseDeformer.h"
#include "platform/mesh/Cuttable.h"
#include "platform/mesh/SlicedPiece.h"
#include "platform/mesh/Deformable.h"
#include "platform/mesh/PerlinNoiseDeformer.h"
#include "platform/mesh/ProceduralMesh.h"
#include "platform/mesh/SpherifyDeformer.h"
#include "platform/mesh/TwistDeformer.h"
#include "platform/mesh/noise.h"
#include "platform/core/portable_math.h"
#include "platform/core/simd4.h"

namespace engine {

// ---- Noise ----------------------------------------------------------------------------------

namespace noise {
namespace {
// Integer hash of a lattice point (a few multiply-xorshift rounds): no table, same everywhere.
inline uint32_t hash3(int x, int y, int z) {
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 static_cast<uint32_t>(z) * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}
// The 12 cube-edge gradients. A table, not a switch: the index is random per lattice corner, so
// a 12-way branch mispredicts on almost every corner.
constexpr float kG[12][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1},
                             {1, 0, -1}, {-1, 0, -1}, {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};
inline float grad(uint32_t h, float x, float y, float z) {
    const float* g = kG[h % 12u];
    return g[0] * x + g[1] * y + g[2] * z;
}
// The lattice cell of a coordinate. Past the int range (a huge frequency or position) the
// cell number wraps instead of overflowing; a coordinate that is not a number is cell 0.
inline int cellOf(float f) {
    constexpr float kLimit = 2147483520.0f;  // the largest float below 2^31
    if (std::fabs(f) <= kLimit) return static_cast<int>(f);
    if (!std::isfinite(f)) return 0;
    return static_cast<int>(std::fmod(f, 16777216.0f));
}
inline float fade(float t) { return t * t * t * (t * (t * 6 - 15) + 10); }
inline float lerp(float a, float b, float t) { return a + (b - a) * t; }
// The gradients of lattice points [x0, x0 + nx) x ... as (x, y, z, 0), x fastest.
void fillGradientLattice(float* out, int x0, int y0, int z0, int nx, int ny, int nz) {
    for (int k = 0; k < nz; ++k)
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i) {
                const float* g = kG[hash3(x0 + i, y0 + j, z0 + k) % 12u];
                out[0] = g[0];
                out[1] = g[1];
                out[2] = g[2];
                out[3] = 0;
                out += 4;
            }
}
} // namespace

float PerlinSampler::operator()(float x, float y, float z) {
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int ix = cellOf(fx), iy = cellOf(fy), iz = cellOf(fz);
    if (!valid_ || ix != cx_ || iy != cy_ || iz != cz_) {
        for (int k = 0; k < 8; ++k)
            g_[k] = static_cast<unsigned char>(hash3(ix + (k & 1), iy + ((k >> 1) & 1), iz + ((k >> 2) & 1)) % 12u);
        cx_ = ix;
        cy_ = iy;
        cz_ = iz;
        valid_ = true;
    }
    x -= fx;
    y -= fy;
    z -= fz;
    float u = fade(x), v = fade(y), w = fade(z);
    float n000 = grad(g_[0], x, y, z);
    float n100 = grad(g_[1], x - 1, y, z);
    float n010 = grad(g_[2], x, y - 1, z);
    float n110 = grad(g_[3], x - 1, y - 1, z);
    float n001 = grad(g_[4], x, y, z - 1);
    float n101 = grad(g_[5], x - 1, y, z - 1);
    float n011 = grad(g_[6], x, y - 1, z - 1);
    float n111 = grad(g_[7], x - 1, y - 1, z - 1);
    return lerp(lerp(lerp(n000, n100, u), lerp(n010, n110, u), v), lerp(lerp(n001, n101, u), lerp(n011, n111, u), v), w);
}

float perlin(float x, float y, float z) { return PerlinSampler()(x, y, z); }

float CellularSampler::operator()(float x, float y, float z) {
    float fx = std::floor(x), fy = std::floor(y), fz = std::floor(z);
    int ix = cellOf(fx), iy = cellOf(fy), iz = cellOf(fz);
    constexpr float kInv = 1.0f / 1024.0f;
    if (!valid_ || ix != cx_ || iy != cy_ || iz != cz_) {
        // The feature point of a cell depends on that cell alone: after a step into a
        // neighbouring cell the block of 27 shares up to 18 of them with the last one.
        const int sx = ix - cx_, sy = iy - cy_, sz = iz - cz_;
        const bool adjacent = valid_ && sx >= -1 && sx <= 1 && sy >= -1 && sy <= 1 && sz >= -1 && sz <= 1;
        float old[27][3];
        if (adjacent) std::copy(&fp_[0][0], &fp_[0][0] + 27 * 3, &old[0][0]);
        for (int dz = -1; dz <= 1; ++dz)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    float* out = fp_[(dz + 1) * 9 + (dy + 1) * 3 + (dx + 1)];
                    const int ox = dx + sx, oy = dy + sy, oz = dz + sz;  // the same cell in the old block
                    if (adjacent && ox >= -1 && ox <= 1 && oy >= -1 && oy <= 1 && oz >= -1 && oz <= 1) {
                        const float* in = old[(oz + 1) * 9 + (oy + 1) * 3 + (ox + 1)];
                        out[0] = in[0];
                        out[1] = in[1];
                        out[2] = in[2];
                        continue;
                    }
                    uint32_t h = hash3(ix + dx, iy + dy, iz + dz);
                    out[0] = fx + dx + (h & 1023u) * kInv;
                    out[1] = fy + dy + ((h >> 10) & 1023u) * kInv;
                    out[2] = fz + dz + ((h >> 20) & 1023u) * kInv;
                }
        for (int k = 0; k < 28; ++k)
            for (int a = 0; a < 3; ++a) lanes_[a][k] = fp_[k % 27][a];
        cx_ = ix;
        cy_ = iy;
        cz_ = iz;
        valid_ = true;
    }
    // All 27 without branches, four at a time: cheaper than skipping far cells, whose tests
    // mispredict. Squared distances are never -0 and a not-a-number one is never taken, so the
    // nearest is the one the straightforward loop finds.
    using namespace simd4;
    const F4 px = splat(x), py = splat(y), pz = splat(z);
    F4 best4 = splat(1e30f);
    for (int k = 0; k < 28; k += 4) {
        const F4 ddx = sub(load(&lanes_[0][k]), px), ddy = sub(load(&lanes_[1][k]), py), ddz = sub(load(&lanes_[2][k]), pz);
        const F4 d = add(add(mul(ddx, ddx), mul(ddy, ddy)), mul(ddz, ddz));
        best4 = min(d, best4);
    }
    float b[4];
    store(b, best4);
    float best = b[0] < b[1] ? b[0] : b[1];
    best = b[2] < best ? b[2] : best;
    best = b[3] < best ? b[3] : best;
    return std::sqrt(best);
}

float cellular(float x, float y, float z) { return CellularSampler()(x, y, z); }
} // namespace noise

// ---- Deformers ------------------------------------------------------------------------------

namespace {
// The affine part of a matrix as plain floats, read once per pass: the per-point transform then
// touches no matrix or vector accessors (which cost a call each in unoptimised builds).
struct Affine {
    float m[12];
    explicit Affine(const Mat4& a)
        : m{a[0][0], a[1][0], a[2][0], a[3][0], a[0][1], a[1][1], a[2][1], a[3][1], a[0][2], a[1][2], a[2][2], a[3][2]} {}
};
inline Vec3 apply(const Affine& a, const Vec3& p) {
    const float* m = a.m;
    return Vec3(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

// Radial displacement of one point by a noise function, shared by the two noise deformers and
// by the four-wide path for points it cannot take.
template <typename Noise>
inline Vec3 displaceOne(const Affine& toLocal, const Affine& toMesh, const Vec3& point, const Vec3& shift, float magnitude,
                        float frequency, Noise& fn) {
    Vec3 p = apply(toLocal, point);
    float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (len > 1e-7f) {
        Vec3 q = p * frequency + shift;
        p += p * (magnitude * fn(q.x, q.y, q.z) / len);
    }
    return apply(toMesh, p);
}
inline Vec3 noiseShift(const Vec4& offset) { return Vec3(offset.x + offset.w, offset.y + offset.w, offset.z + offset.w); }

template <typename Noise>
void displaceByNoise(Vec3* pts, size_t n, const Mat4& toLocalM, const Mat4& toMeshM, const Vec4& offset, float magnitude,
                     float frequency, Noise&& fn) {
    const Affine toLocal(toLocalM), toMesh(toMeshM);
    const Vec3 shift = noiseShift(offset);
    for (size_t i = 0; i < n; ++i) pts[i] = displaceOne(toLocal, toMesh, pts[i], shift, magnitude, frequency, fn);
}
} // namespace

void Deformer::reflect(TypeBuilder<Deformer>&) {}

void SpherifyDeformer::deform(Vec3* pts, size_t n, const Mat4& toLocalM, const Mat4& toMeshM) const {
    const Affine toLocal(toLocalM), toMesh(toMeshM);
    for (size_t i = 0; i < n; ++i) {
        Vec3 p = apply(toLocal, pts[i]);
        float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        if (len > 1e-7f) p += p * ((radius / len - 1.0f) * factor);
        pts[i] = apply(toMesh, p);
    }
}
void SpherifyDeformer::reflect(TypeBuilder<SpherifyDeformer>& t) {
    t.base<Deformer>();
    t.field("factor", &SpherifyDeformer::factor);
    t.field("radius", &SpherifyDeformer::radius);
}

void TwistDeformer::deform(Vec3* pts, size_t n, const Mat4& toLocalM, const Mat4& toMeshM) const {
    if (n == 0) return;
    const Affine toLocal(toLocalM), toMesh(toMeshM);
    // The twist runs over the mesh's extent along the deformer's up axis.
    float lo = 1e30f, hi = -1e30f;
    for (size_t i = 0; i < n; ++i) {
        const Vec3& p = pts[i];
        float y = toLocal.m[4] * p.x + toLocal.m[5] * p.y + toLocal.m[6] * p.z + toLocal.m[7];
        lo = std::min(lo, y);
        hi = std::max(hi, y);
    }
    float span = hi - lo;
    float a0 = startAngle * kDeg2Rad, a1 = endAngle * kDeg2Rad;
    // Meshes turned about their axis list their points ring by ring, so neighbours often share
    // the height and with it the angle: sine and cosine are only recomputed when it changes.
    float lastY = 0, c = 1, s = 0;
    bool have = false;
    for (size_t i = 0; i < n; ++i) {
        Vec3 p = apply(toLocal, pts[i]);
        if (!have || p.y != lastY) {
            float t = span > 1e-7f ? (p.y - lo) / span : 0.0f;
            float a = a0 + (a1 - a0) * t;
            c = pm::cos(a);
            s = pm::sin(a);
            lastY = p.y;
            have = true;
        }
        // Counter-clockwise seen from above (+y): x towards -z.
        Vec3 q(c * p.x + s * p.z, p.y, -s * p.x + c * p.z);
        pts[i] = apply(toMesh, q);
    }
}
void TwistDeformer::reflect(TypeBuilder<TwistDeformer>& t) {
    t.base<Deformer>();
    t.field("startAngle", &TwistDeformer::startAngle);
    t.field("endAngle", &TwistDeformer::endAngle);
}

void BulgeDeformer::deform(Vec3* pts, size_t n, const Mat4& toLocalM, const Mat4& toMeshM) const {
    if (factor == 0 || !(range > 0)) return;
    const Affine toLocal(toLocalM), toMesh(toMeshM);
    int ax = std::clamp(axis, 0, 2);
    float inv = 1.0f / range;
    // Most points lie outside the range: test the one coordinate along the axis first and
    // leave those points alone without the full transform.
    const float* row = toLocal.m + 4 * ax;
    const float ra = row[0], rb = row[1], rc = row[2], rd = row[3];
    for (size_t i = 0; i < n; ++i) {
        const Vec3& q = pts[i];
        float h = (ra * q.x + rb * q.y + rc * q.z + rd) * inv;
        if (h <= -1 || h >= 1) continue;
        Vec3 p = apply(toLocal, q);
        h = p[ax] * inv;
        float w = 1 - h * h;
        w *= w;
        float along = p[ax];
        p *= 1 + factor * w;
        p[ax] = along;
        pts[i] = apply(toMesh, p);
    }
}
void BulgeDeformer::reflect(TypeBuilder<BulgeDeformer>& t) {
    t.base<Deformer>();
    t.field("factor", &BulgeDeformer::factor);
    t.field("axis", &BulgeDeformer::axis);
    t.field("range", &BulgeDeformer::range);
}

void PerlinNoiseDeformer::deform(Vec3* pts, size_t n, const Mat4& toLocal, const Mat4& toMesh) const {
    displaceByNoise(pts, n, toLocal, toMesh, offset, magnitude, frequency, noise::PerlinSampler());
}
void PerlinNoiseDeformer::reflect(TypeBuilder<PerlinNoiseDeformer>& t) {
    t.base<Deformer>();
    t.field("offset", &PerlinNoiseDeformer::offset);
    t.field("magnitude", &PerlinNoiseDeformer::magnitude);
    t.field("frequency", &PerlinNoiseDeformer::frequency);
}

void CellularNoiseDeformer::deform(Vec3* pts, size_t n, const Mat4& toLocal, const Mat4& toMesh) const {
    displaceByNoise(pts, n, toLocal, toMesh, offset, magnitude, frequency, noise::CellularSampler());
}
void CellularNoiseDeformer::reflect(TypeBuilder<CellularNoiseDeformer>& t) {
    t.base<Deformer>();
    t.field("offset", &CellularNoiseDeformer::offset);
    t.field("magnitude", &CellularNoiseDeformer::magnitude);
    t.field("frequency", &CellularNoiseDeformer::frequency);
}

// ---- Four-wide paths -------------------------------------------------------------------------
// Each mirrors its deformer's per-point code above operation for operation (the build forbids
// fused multiply-adds), so both give the same bits: the tests compare the two over every
// shipped deformable mesh.

namespace {
using simd4::F4;
struct Point4 {
    F4 x, y, z;
};
inline Point4 load4(const PointArrays& p, size_t i) { return {simd4::load(p.x + i), simd4::load(p.y + i), simd4::load(p.z + i)}; }
inline void store4(const PointArrays& p, size_t i, const Point4& v) {
    simd4::store(p.x + i, v.x);
    simd4::store(p.y + i, v.y);
    simd4::store(p.z + i, v.z);
}
inline F4 row4(const float* m, const Point4& p) {
    using namespace simd4;
    return add(add(add(mul(splat(m[0]), p.x), mul(splat(m[1]), p.y)), mul(splat(m[2]), p.z)), splat(m[3]));
}
inline Point4 apply4(const Affine& a, const Point4& p) { return {row4(a.m, p), row4(a.m + 4, p), row4(a.m + 8, p)}; }
// The same matrix with each entry in all four lanes, for loops that would otherwise spread it
// again on every step (it does not fit in the registers beside the rest).
struct Affine4 {
    F4 m[12];
    explicit Affine4(const Affine& a) {
        for (int k = 0; k < 12; ++k) m[k] = simd4::splat(a.m[k]);
    }
};
inline F4 row4(const F4* m, const Point4& p) {
    using namespace simd4;
    return add(add(add(mul(m[0], p.x), mul(m[1], p.y)), mul(m[2], p.z)), m[3]);
}
inline Point4 apply4(const Affine4& a, const Point4& p) { return {row4(a.m, p), row4(a.m + 4, p), row4(a.m + 8, p)}; }
// Whether each of three pairs holds the same bits in all lanes.
inline bool sameBits3(const Point4& a, const float* x, const float* y, const float* z) {
    using namespace simd4;
    return laneMask(bitAnd(bitAnd(eqBits(a.x, load(x)), eqBits(a.y, load(y))), eqBits(a.z, load(z)))) == 15;
}
inline Point4 select4(F4 mask, const Point4& a, const Point4& b) {
    return {simd4::select(mask, a.x, b.x), simd4::select(mask, a.y, b.y), simd4::select(mask, a.z, b.z)};
}
inline F4 fade4(F4 t) {
    using namespace simd4;
    return mul(mul(mul(t, t), t), add(mul(t, sub(mul(t, splat(6.0f)), splat(15.0f))), splat(10.0f)));
}
inline F4 lerp4(F4 a, F4 b, F4 t) { return simd4::add(a, simd4::mul(simd4::sub(b, a), t)); }
// Lanes whose sample point the four-wide noise takes: every coordinate a number below 2^22,
// where floor, the int conversion and the lattice index are all exact.
inline F4 noiseLanes(const Point4& q) {
    using namespace simd4;
    const F4 limit = splat(4194304.0f);
    return bitAnd(bitAnd(lt(abs(q.x), limit), lt(abs(q.y), limit)), lt(abs(q.z), limit));
}
// Makes the scratch's gradient lattice cover the cells [lo, hi] and their upper corners; false
// when that would be too many points (a huge frequency), so the caller goes point by point.
bool coverLattice(DeformScratch& s, const int lo[3], const int hi[3]) {
    const int cur[3] = {s.x0, s.y0, s.z0}, len[3] = {s.nx, s.ny, s.nz};
    bool inside = !s.lattice.empty();
    for (int a = 0; a < 3 && inside; ++a) inside = lo[a] >= cur[a] && hi[a] + 1 < cur[a] + len[a];
    if (inside) return true;
    // A margin, so a surface drifting through the noise rebuilds the lattice only now and then.
    constexpr int kMargin = 2;
    constexpr long long kMaxPoints = 1 << 16;
    long long count = 1;
    int n[3];
    for (int a = 0; a < 3; ++a) {
        n[a] = hi[a] - lo[a] + 2 + 2 * kMargin;
        count *= n[a];
        if (count > kMaxPoints) return false;
    }
    s.x0 = lo[0] - kMargin;
    s.y0 = lo[1] - kMargin;
    s.z0 = lo[2] - kMargin;
    s.nx = n[0];
    s.ny = n[1];
    s.nz = n[2];
    s.lattice.resize(static_cast<size_t>(count) * 4);
    noise::fillGradientLattice(s.lattice.data(), s.x0, s.y0, s.z0, s.nx, s.ny, s.nz);
    return true;
}
} // namespace

void Deformer::deformArrays(PointArrays& pts, const Mat4& toLocal, const Mat4& toMesh, DeformScratch& scratch) const {
    std::vector<Vec3>& v = scratch.points;
    v.resize(pts.n);
    for (size_t i = 0; i < pts.n; ++i) v[i] = Vec3(pts.x[i], pts.y[i], pts.z[i]);
    deform(v.data(), v.size(), toLocal, toMesh);
    for (size_t i = 0; i < pts.n; ++i) {
        pts.x[i] = v[i].x;
        pts.y[i] = v[i].y;
        pts.z[i] = v[i].z;
    }
}

void SpherifyDeformer::deformArrays(PointArrays& pts, const Mat4& toLocalM, const Mat4& toMeshM, DeformScratch&) const {
    using namespace simd4;
    const Affine toLocal(toLocalM), toMesh(toMeshM);
    const F4 r = splat(radius), f = splat(factor), one = splat(1.0f), tiny = splat(1e-7f);
    for (size_t i = 0; i < pts.padded; i += 4) {
        const Point4 p = apply4(toLocal, load4(pts, i));
        const F4 len = sqrt(add(add(mul(p.x, p.x), mul(p.y, p.y)), mul(p.z, p.z)));
        const F4 s = mul(sub(div(r, len), one), f);
        const Point4 moved{add(p.x, mul(p.x, s)), add(p.y, mul(p.y, s)), add(p.z, mul(p.z, s))};
        store4(pts, i, apply4(toMesh, select4(gt(len, tiny), moved, p)));
    }
}

namespace {
// Fits box `run` of the points (see PointArrays::boxes) to the entries it covers.
void fitBox(const PointArrays& p, size_t run) {
    using namespace simd4;
    const size_t begin = run * kBoxRun, end = std::min(begin + kBoxRun, p.padded);
    const F4 inf = splat(std::numeric_limits<float>::infinity());
    Point4 lo = load4(p, begin), hi = lo;
    F4 finite = bitAnd(bitAnd(lt(abs(lo.x), inf), lt(abs(lo.y), inf)), lt(abs(lo.z), inf));
    for (size_t i = begin + 4; i < end; i += 4) {
        const Point4 q = load4(p, i);
        lo = {min(q.x, lo.x), min(q.y, lo.y), min(q.z, lo.z)};
        hi = {max(q.x, hi.x), max(q.y, hi.y), max(q.z, hi.z)};
        finite = bitAnd(finite, bitAnd(bitAnd(lt(abs(q.x), inf), lt(abs(q.y), inf)), lt(abs(q.z), inf)));
    }
    float l[3][4], h[3][4];
    store(l[0], lo.x), store(l[1], lo.y), store(l[2], lo.z), store(h[0], hi.x), store(h[1], hi.y), store(h[2], hi.z);
    float* box = p.boxes + 8 * run;
    for (int a = 0; a < 3; ++a) {
        box[a] = std::min(std::min(l[a][0], l[a][1]), std::min(l[a][2], l[a][3]));
        box[4 + a] = std::max(std::max(h[a][0], h[a][1]), std::max(h[a][2], h[a][3]));
    }
    box[3] = laneMask(finite) == 15 ? 0.0f : 1.0f;
    box[7] = 0;
}
void fitBoxes(const PointArrays& p) {
    for (size_t r = 0; r * kBoxRun < p.padded; ++r) fitBox(p, r);
}
} // namespace

void BulgeDeformer::deformArrays(PointArrays& points, const Mat4& toLocalM, const Mat4& toMeshM, DeformScratch&) const {
    using namespace simd4;
    if (factor == 0 || !(range > 0)) return;
    const PointArrays pts = points;  // the addresses stay in registers across the stores
    const Affine toLocal(toLocalM), toMesh(toMeshM);
    const int ax = std::clamp(axis, 0, 2);
    const float inv = 1.0f / range;
    const F4 inv4 = splat(inv), one = splat(1.0f), minusOne = splat(-1.0f), factor4 = splat(factor);
    // A run whose box lies outside the range is left alone without looking at its points: the
    // point test below is a sum of products, each growing or shrinking with its coordinate, so
    // worked out at the box's corners in the same order it bounds the test of every point.
    const float* row = toLocal.m + 4 * ax;
    const bool byBoxes = pts.boxes && std::isfinite(row[0]) && std::isfinite(row[1]) && std::isfinite(row[2]) &&
                         std::isfinite(row[3]) && std::isfinite(inv);
    auto outsideBox = [&](const float* box) {
        if (box[3] != 0) return false;
        const float* lo = box;
        const float* hi = box + 4;
        const float low = (((row[0] * (row[0] >= 0 ? lo[0] : hi[0]) + row[1] * (row[1] >= 0 ? lo[1] : hi[1])) +
                            row[2] * (row[2] >= 0 ? lo[2] : hi[2])) + row[3]) * inv;
        const float high = (((row[0] * (row[0] >= 0 ? hi[0] : lo[0]) + row[1] * (row[1] >= 0 ? hi[1] : lo[1])) +
                             row[2] * (row[2] >= 0 ? hi[2] : lo[2])) + row[3]) * inv;
        return low >= 1 || high <= -1;
    };
    for (size_t run = 0; run * kBoxRun < pts.padded; ++run) {
        if (byBoxes && outsideBox(pts.boxes + 8 * run)) continue;
        bool moved = false;
        for (size_t i = run * kBoxRun, end = std::min(i + kBoxRun, pts.padded); i < end; i += 4) {
            const Point4 q = load4(pts, i);
            F4 h = mul(row4(row, q), inv4);
            const F4 outside = bitOr(le(h, minusOne), ge(h, one));
            if (laneMask(outside) == 15) continue;
            Point4 p = apply4(toLocal, q);
            F4* c[3] = {&p.x, &p.y, &p.z};
            const F4 along = *c[ax];
            h = mul(along, inv4);
            F4 w = sub(one, mul(h, h));
            w = mul(w, w);
            const F4 scale = add(one, mul(factor4, w));
            p.x = mul(p.x, scale);
            p.y = mul(p.y, scale);
            p.z = mul(p.z, scale);
            *c[ax] = along;
            store4(pts, i, select4(outside, q, apply4(toMesh, p)));
            moved = true;
        }
        if (moved && pts.boxes) fitBox(pts, run);
    }
}

// What the gradient noise keeps per four points between passes, as one record per four points
// (kPerlinRecord lanes of four floats, in this order), so a pass reads its kept values as one
// run instead of from a few dozen arrays spread over the scratch.
enum PerlinLane : size_t {
    kIn = 0,         // x, y, z: the input points these values were worked out from
    kLocal = 3,      // x, y, z: those points in the deformer's space
    kLength = 6,     // their length there
    kSampleX = 7,    // the sample point's x and z, their cells and the fades of their fractions
    kSampleZ = 8,
    kCellX = 9,
    kCellZ = 10,
    kFadeX = 11,
    kFadeZ = 12,
    kScaledY = 13,   // y times the frequency: the sample's y before the scroll
    kCellY = 14,     // the sample's cell along y when the corners below were worked out (cell 0 as
                     // -0); not a number when they are not to be kept; kNoCell for points the
                     // lattice did not take, moved point by point
    kNoise = 15,     // this pass's noise
    kCorners = 16,   // per corner c: its x term, gradient y and z term at kCorners + 3c + (0, 1, 2)
    kPerlinRecord = kCorners + 24,
};
constexpr float kNoCell = 1e30f;  // above every cell of the lattice, which are below 2^22

// The scratch's gradient lattice as the four-wide noise reads it.
struct LatticeView {
    simd4::F4 lo[3], hi[3];  // the cells whose corners it holds, per axis
    simd4::F4 x0, y0, z0, nx, ny;
    int corner[8];  // corner c of a cell is at the cell's index + corner[c]
    const float* grid;
    explicit LatticeView(const DeformScratch& s) {
        using simd4::splat;
        const int origin[3] = {s.x0, s.y0, s.z0}, count[3] = {s.nx, s.ny, s.nz};
        for (int a = 0; a < 3; ++a) {
            lo[a] = splat(static_cast<float>(origin[a]));
            hi[a] = splat(static_cast<float>(origin[a] + count[a] - 2));  // none while it is empty
        }
        x0 = lo[0];
        y0 = lo[1];
        z0 = lo[2];
        nx = splat(static_cast<float>(s.nx));
        ny = splat(static_cast<float>(s.ny));
        const int nxy = s.nx * s.ny;
        const int c[8] = {0, 1, s.nx, s.nx + 1, nxy, nxy + 1, nxy + s.nx, nxy + s.nx + 1};
        std::copy(c, c + 8, corner);
        grid = s.lattice.data();
    }
    bool holds(const Point4& cell) const {
        using namespace simd4;
        const F4 in = bitAnd(bitAnd(bitAnd(ge(cell.x, lo[0]), le(cell.x, hi[0])), bitAnd(ge(cell.y, lo[1]), le(cell.y, hi[1]))),
                             bitAnd(ge(cell.z, lo[2]), le(cell.z, hi[2])));
        return laneMask(in) == 15;
    }
    // Calls take(c, g) with the gradients g of corner c of the cells (each lane its own cell),
    // for the eight corners in order.
    template <typename Take> void gradients(const Point4& cell, Take&& take) const {
        using namespace simd4;
        int32_t base[4];
        toInts(add(sub(cell.x, x0), mul(nx, add(sub(cell.y, y0), mul(ny, sub(cell.z, z0))))), base);
        // Neighbouring points mostly share their cell: then its gradients are the same in all lanes.
        if (base[0] == base[1] && base[0] == base[2] && base[0] == base[3]) {
            for (int c = 0; c < 8; ++c) {
                const float* p = grid + 4 * (base[0] + corner[c]);
                take(c, Point4{splat(p[0]), splat(p[1]), splat(p[2])});
            }
            return;
        }
        for (int c = 0; c < 8; ++c) {
            Point4 g;
            transpose3(load(grid + 4 * (base[0] + corner[c])), load(grid + 4 * (base[1] + corner[c])),
                       load(grid + 4 * (base[2] + corner[c])), load(grid + 4 * (base[3] + corner[c])), g.x, g.y, g.z);
            take(c, g);
        }
    }
};

void PerlinNoiseDeformer::deformArrays(PointArrays& points, const Mat4& toLocalM, const Mat4& toMeshM,
                                       DeformScratch& scratch) const {
    using namespace simd4;
    // Const copies, so the loops keep the arrays' addresses in registers across their stores.
    const PointArrays pts = points;
    const Affine toLocal(toLocalM), toMesh(toMeshM);
    const Vec3 shift = noiseShift(offset);
    const F4 freq = splat(frequency), sx = splat(shift.x), sy = splat(shift.y), sz = splat(shift.z);
    const size_t n = pts.padded;
    // What a point's kept values depend on besides the point itself. The scroll along y
    // (shift.y) is not among them: it only enters through the sample's y, worked out per pass.
    uint32_t key[16];
    std::memcpy(key, toLocal.m, sizeof toLocal.m);
    std::memcpy(key + 12, &frequency, 4);
    std::memcpy(key + 13, &shift.x, 4);
    std::memcpy(key + 14, &shift.z, 4);
    key[15] = static_cast<uint32_t>(n);
    const bool keep = scratch.key.size() == 16 && std::equal(key, key + 16, scratch.key.begin());
    if (!keep) {
        scratch.key.assign(key, key + 16);
        scratch.cache.resize(kPerlinRecord * n);
    }
    float* const cache = scratch.cache.data();
    // A point's values stay while its input bits do; its corners (the gradients with their x and
    // z terms) while its sample also stays in the same cell along y, which the scroll crosses
    // every twenty frames or so. A point's corners are then those terms and the y one, added in
    // the order the per-point code adds them.
    const F4 one = splat(1.0f), zero = splat(0.0f), tiny = splat(1e-7f), mag = splat(magnitude), noCell = splat(kNoCell);
    noise::PerlinSampler fallback;
    LatticeView lattice(scratch);
    bool refitted = false;
    // Fits the gradient lattice to every sample point of this pass that the lattice can take:
    // from the records for blocks before `upTo` (done), from the input points for the rest.
    auto refit = [&](size_t upTo) {
        refitted = true;
        const F4 big = splat(1e30f), minusBig = splat(-1e30f);
        Point4 lo{big, big, big}, hi{minusBig, minusBig, minusBig};
        for (size_t i = 0; i < n; i += 4) {
            const float* rec = cache + kPerlinRecord * i;
            Point4 q;
            if (i < upTo) {
                q = {load(rec + 4 * kSampleX), add(load(rec + 4 * kScaledY), sy), load(rec + 4 * kSampleZ)};
            } else {
                const Point4 p = apply4(toLocal, load4(pts, i));
                q = {add(mul(p.x, freq), sx), add(mul(p.y, freq), sy), add(mul(p.z, freq), sz)};
            }
            const F4 ok = noiseLanes(q);
            lo = {min(select(ok, q.x, big), lo.x), min(select(ok, q.y, big), lo.y), min(select(ok, q.z, big), lo.z)};
            hi = {max(select(ok, q.x, minusBig), hi.x), max(select(ok, q.y, minusBig), hi.y),
                  max(select(ok, q.z, minusBig), hi.z)};
        }
        float l[3][4], h[3][4];
        store(l[0], lo.x), store(l[1], lo.y), store(l[2], lo.z), store(h[0], hi.x), store(h[1], hi.y), store(h[2], hi.z);
        int cellLo[3], cellHi[3];
        for (int a = 0; a < 3; ++a) {
            const float mn = std::min(std::min(l[a][0], l[a][1]), std::min(l[a][2], l[a][3]));
            const float mx = std::max(std::max(h[a][0], h[a][1]), std::max(h[a][2], h[a][3]));
            if (!(mn <= mx)) return;  // no point for the lattice
            cellLo[a] = static_cast<int>(std::floor(mn));
            cellHi[a] = static_cast<int>(std::floor(mx));
        }
        if (coverLattice(scratch, cellLo, cellHi)) lattice = LatticeView(scratch);
    };
    for (size_t i = 0; i < n; i += 4) {
        float* rec = cache + kPerlinRecord * i;
        const Point4 source = load4(pts, i);
        if (!keep || !sameBits3(source, rec + 4 * kIn, rec + 4 * (kIn + 1), rec + 4 * (kIn + 2))) {
            store(rec + 4 * kIn, source.x);
            store(rec + 4 * (kIn + 1), source.y);
            store(rec + 4 * (kIn + 2), source.z);
            const Point4 p = apply4(toLocal, source);
            store(rec + 4 * kLocal, p.x);
            store(rec + 4 * (kLocal + 1), p.y);
            store(rec + 4 * (kLocal + 2), p.z);
            store(rec + 4 * kLength, sqrt(add(add(mul(p.x, p.x), mul(p.y, p.y)), mul(p.z, p.z))));
            const F4 qx = add(mul(p.x, freq), sx), qz = add(mul(p.z, freq), sz);
            const F4 cellX = simd4::floor(qx), cellZ = simd4::floor(qz);
            store(rec + 4 * kSampleX, qx);
            store(rec + 4 * kSampleZ, qz);
            store(rec + 4 * kCellX, cellX);
            store(rec + 4 * kCellZ, cellZ);
            store(rec + 4 * kFadeX, fade4(sub(qx, cellX)));
            store(rec + 4 * kFadeZ, fade4(sub(qz, cellZ)));
            store(rec + 4 * kScaledY, mul(p.y, freq));
            store(rec + 4 * kCellY, noCell);
        }
        const F4 qy = add(load(rec + 4 * kScaledY), sy);
        const F4 keptCell = load(rec + 4 * kCellY);
        float* kept = rec + 4 * kCorners;
        F4 nv[8];
        F4 fy;
        // Corners kept from a pass that took these points on the lattice (their x and z were
        // inside its limit then and are the same now) while the sample's y is still in that
        // cell: then floor(y) is the kept cell, without working it out, and y is inside the
        // limit (see below for the cells kept). Cell 0 is kept as -0: y - (-0) is the fraction
        // y - floor(y) for y = -0 too, whose floor is -0 where the other points of the cell have +0.
        if (laneMask(bitAnd(ge(qy, keptCell), lt(qy, add(keptCell, one)))) == 15) {
            fy = sub(qy, keptCell);
            const F4 dy[2] = {fy, sub(fy, one)};
            for (int c = 0; c < 8; ++c) {
                const float* k = kept + 12 * c;
                nv[c] = add(add(load(k), mul(load(k + 4), dy[(c >> 1) & 1])), load(k + 8));
            }
        } else {
            const Point4 q{load(rec + 4 * kSampleX), qy, load(rec + 4 * kSampleZ)};
            const Point4 cell{load(rec + 4 * kCellX), simd4::floor(qy), load(rec + 4 * kCellZ)};
            const bool onLattice = laneMask(noiseLanes(q)) == 15;
            if (onLattice && !lattice.holds(cell) && !refitted) refit(i);
            if (!onLattice || !lattice.holds(cell)) {
                // Not for the lattice: these four point by point, as the per-point path does them.
                for (size_t k = i; k < i + 4; ++k) {
                    Vec3 r = displaceOne(toLocal, toMesh, Vec3(pts.x[k], pts.y[k], pts.z[k]), shift, magnitude, frequency, fallback);
                    pts.x[k] = r.x;
                    pts.y[k] = r.y;
                    pts.z[k] = r.z;
                }
                store(rec + 4 * kCellY, noCell);
                continue;
            }
            // Not the lowest cells, whose points may reach the limit from above: their corners
            // are not kept (no y is inside a not-a-number cell), though the points are moved below.
            const bool keepCell = laneMask(gt(cell.y, splat(-4194304.0f))) == 15;
            store(rec + 4 * kCellY, keepCell ? bitOr(cell.y, bitAnd(eq(cell.y, zero), splat(-0.0f)))
                                             : splat(std::numeric_limits<float>::quiet_NaN()));
            fy = sub(qy, cell.y);
            const F4 fx = sub(q.x, cell.x), fz = sub(q.z, cell.z);
            const F4 dx[2] = {fx, sub(fx, one)}, dy[2] = {fy, sub(fy, one)}, dz[2] = {fz, sub(fz, one)};
            lattice.gradients(cell, [&](int c, const Point4& g) {
                const F4 xTerm = mul(g.x, dx[c & 1]), zTerm = mul(g.z, dz[c >> 2]);
                float* k = kept + 12 * c;
                store(k, xTerm);
                store(k + 4, g.y);
                store(k + 8, zTerm);
                nv[c] = add(add(xTerm, mul(g.y, dy[(c >> 1) & 1])), zTerm);
            });
        }
        const F4 u = load(rec + 4 * kFadeX), v = fade4(fy), w = load(rec + 4 * kFadeZ);
        store(rec + 4 * kNoise, lerp4(lerp4(lerp4(nv[0], nv[1], u), lerp4(nv[2], nv[3], u), v),
                                      lerp4(lerp4(nv[4], nv[5], u), lerp4(nv[6], nv[7], u), v), w));
    }
    // Then the moves, in a loop of their own: short enough for the processor to overlap the
    // divisions of several points, where after the long noise they would wait one by one.
    const Affine4 back(toMesh);
    for (size_t i = 0; i < n; i += 4) {
        const float* rec = cache + kPerlinRecord * i;
        if (sameBits(load(rec + 4 * kCellY), noCell)) continue;  // moved point by point above
        const Point4 p{load(rec + 4 * kLocal), load(rec + 4 * (kLocal + 1)), load(rec + 4 * (kLocal + 2))};
        const F4 len = load(rec + 4 * kLength);
        const F4 s = div(mul(mag, load(rec + 4 * kNoise)), len);
        const Point4 moved{add(p.x, mul(p.x, s)), add(p.y, mul(p.y, s)), add(p.z, mul(p.z, s))};
        const F4 away = gt(len, tiny);  // a point at the origin stays
        store4(pts, i, apply4(back, laneMask(away) == 15 ? moved : select4(away, moved, p)));
    }
}

// ---- The deformable mesh ---------------------------------------------------------------------

namespace {
// Points i .. i + 3 (those below n) into n points packed x, y, z at out.
inline void storePoints(float* out, size_t i, size_t n, simd4::F4 x, simd4::F4 y, simd4::F4 z) {
    if (i + 4 < n) {  // storeRows3 writes one float past the fourth point
        simd4::storeRows3(out + 3 * i, x, y, z);
        return;
    }
    float lanes[3][4];
    simd4::store(lanes[0], x);
    simd4::store(lanes[1], y);
    simd4::store(lanes[2], z);
    for (size_t k = 0; i + k < n && k < 4; ++k)
        for (int a = 0; a < 3; ++a) out[3 * (i + k) + a] = lanes[a][k];
}
} // namespace

void computeNormals(const std::vector<Vec3>& v, const std::vector<uint32_t>& idx, std::vector<Vec3>& normals) {
    const size_t vc = v.size();
    if (normals.size() != vc) normals.resize(vc);
    std::fill(normals.begin(), normals.end(), Vec3(0));
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
        uint32_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
        if (a >= vc || b >= vc || c >= vc) continue;
        Vec3 nrm = glm::cross(v[b] - v[a], v[c] - v[a]);
        normals[a] += nrm;
        normals[b] += nrm;
        normals[c] += nrm;
    }
    for (Vec3& nrm : normals) {
        float l = std::sqrt(nrm.x * nrm.x + nrm.y * nrm.y + nrm.z * nrm.z);
        nrm = l > 1e-20f ? nrm / l : Vec3(0, 1, 0);
    }
}

void buildNormalLists(size_t vc, const std::vector<uint32_t>& idx, NormalLists& lists) {
    std::vector<uint32_t>& start = lists.start;
    std::vector<uint32_t>& triangles = lists.triangles;
    start.assign(vc + 1, 0);
    auto valid = [&](size_t i) { return idx[i] < vc && idx[i + 1] < vc && idx[i + 2] < vc; };
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        if (valid(i))
            for (int k = 0; k < 3; ++k) ++start[idx[i + k] + 1];
    for (size_t v = 0; v < vc; ++v) start[v + 1] += start[v];
    triangles.resize(start[vc]);
    std::vector<uint32_t> next(start.begin(), start.end() - 1);
    // Triangle by triangle, as computeNormals adds them: each vertex's list comes out in that order.
    for (size_t i = 0; i + 2 < idx.size(); i += 3)
        if (valid(i))
            for (int k = 0; k < 3; ++k) triangles[next[idx[i + k]]++] = static_cast<uint32_t>(i / 3);
    lists.faceRuns.assign(idx.size() / 24, 0);
    for (size_t g = 0; g < lists.faceRuns.size(); ++g) {
        const uint32_t* tri = &idx[24 * g];
        bool run = true;
        for (size_t k = 0; k < 24 && run; ++k) run = tri[k] < vc && (k < 6 || tri[k] == tri[k - 6] + 1);
        lists.faceRuns[g] = run ? 1 : 0;
    }
    lists.step.assign((vc + 3) / 4, 0);
    for (size_t g = 0; g < vc / 4; ++g) {  // four real vertices
        const size_t v = 4 * g, count = start[v + 1] - start[v];
        for (uint8_t s : {uint8_t(1), uint8_t(2)}) {
            bool run = count > 0;
            for (size_t k = 1; k < 4 && run; ++k) {
                run = start[v + k + 1] - start[v + k] == count;
                for (size_t j = 0; j < count && run; ++j) run = triangles[start[v + k] + j] == triangles[start[v] + j] + s * k;
            }
            if (run) {
                lists.step[g] = s;
                break;
            }
        }
    }
}

void computeNormalsFromLists(const PointArrays& v, const std::vector<uint32_t>& idx, const NormalLists& lists,
                             std::vector<float>& faces, std::vector<Vec3>& normals) {
    using namespace simd4;
    const size_t vc = v.n, tc = idx.size() / 3;
    // The triangles' normals as three arrays, four triangles at a time, each followed by zeros:
    // the four-wide sums below add one where a vertex has fewer triangles than the others of
    // its four. The sums start from +0 as computeNormals' do, so they are never -0, and adding
    // +0 changes nothing.
    // Then the same normals split into every other triangle, even ones and odd ones: the four
    // triangles of a vertex whose neighbours' lists run two triangles on per vertex (a grid's
    // rows) are then four in a row there. split[p][a][t / 2] is axis a of triangle t, p = t % 2.
    const size_t stride = tc + 8, half = tc / 2 + 8;
    faces.resize(3 * stride + 6 * half);
    float* fx = faces.data();
    float* fy = fx + stride;
    float* fz = fy + stride;
    for (float* f : {fx, fy, fz}) std::fill(f + tc, f + stride, 0.0f);
    float* split[2][3];
    for (int p = 0; p < 2; ++p)
        for (int a = 0; a < 3; ++a) split[p][a] = fx + 3 * stride + (3 * p + a) * half;
    auto splitOne = [&](size_t t, float x, float y, float z) {
        split[t & 1][0][t >> 1] = x;
        split[t & 1][1][t >> 1] = y;
        split[t & 1][2][t >> 1] = z;
    };
    // glm::cross(b - a, c - a), term for term.
    auto faceNormals = [&](F4 ax, F4 ay, F4 az, F4 bx, F4 by, F4 bz, F4 cx, F4 cy, F4 cz, F4& nx, F4& ny, F4& nz) {
        const F4 ux = sub(bx, ax), uy = sub(by, ay), uz = sub(bz, az);
        const F4 wx = sub(cx, ax), wy = sub(cy, ay), wz = sub(cz, az);
        nx = sub(mul(uy, wz), mul(wy, uz));
        ny = sub(mul(uz, wx), mul(wz, ux));
        nz = sub(mul(ux, wy), mul(wx, uy));
    };
    size_t t = 0;
    while (t + 4 <= tc) {
        if (t % 8 == 0 && t + 8 <= tc && lists.faceRuns[t / 8]) {
            // Triangles t, t + 2, t + 4, t + 6 have their corners at runs of four vertices, and
            // so do t + 1, t + 3, ...: loaded as runs, then put back in triangle order.
            F4 n[2][3];
            for (int odd = 0; odd < 2; ++odd) {
                const uint32_t* tri = &idx[3 * (t + odd)];
                const uint32_t a = tri[0], b = tri[1], c = tri[2];
                faceNormals(load(v.x + a), load(v.y + a), load(v.z + a), load(v.x + b), load(v.y + b), load(v.z + b),
                            load(v.x + c), load(v.y + c), load(v.z + c), n[odd][0], n[odd][1], n[odd][2]);
            }
            float* out[3] = {fx, fy, fz};
            for (int k = 0; k < 3; ++k) {
                store(out[k] + t, interleaveLow(n[0][k], n[1][k]));
                store(out[k] + t + 4, interleaveHigh(n[0][k], n[1][k]));
                store(split[0][k] + t / 2, n[0][k]);
                store(split[1][k] + t / 2, n[1][k]);
            }
            t += 8;
            continue;
        }
        const uint32_t* tri = &idx[3 * t];
        uint32_t a[4], b[4], c[4];
        bool inRange = true;
        for (int k = 0; k < 4; ++k) {
            a[k] = tri[3 * k];
            b[k] = tri[3 * k + 1];
            c[k] = tri[3 * k + 2];
            inRange = inRange && a[k] < vc && b[k] < vc && c[k] < vc;
        }
        if (!inRange) break;  // the rest one by one, skipping the bad ones
        F4 nx, ny, nz;
        faceNormals(gather(v.x, a), gather(v.y, a), gather(v.z, a), gather(v.x, b), gather(v.y, b), gather(v.z, b),
                    gather(v.x, c), gather(v.y, c), gather(v.z, c), nx, ny, nz);
        store(fx + t, nx);
        store(fy + t, ny);
        store(fz + t, nz);
        for (size_t k = t; k < t + 4; ++k) splitOne(k, fx[k], fy[k], fz[k]);
        t += 4;
    }
    for (; t < tc; ++t) {
        uint32_t a = idx[3 * t], b = idx[3 * t + 1], c = idx[3 * t + 2];
        if (a >= vc || b >= vc || c >= vc) continue;  // in no list
        const Vec3 pa(v.x[a], v.y[a], v.z[a]);
        const Vec3 n = glm::cross(Vec3(v.x[b], v.y[b], v.z[b]) - pa, Vec3(v.x[c], v.y[c], v.z[c]) - pa);
        fx[t] = n.x;
        fy[t] = n.y;
        fz[t] = n.z;
        splitOne(t, n.x, n.y, n.z);
    }
    const uint32_t none = static_cast<uint32_t>(tc);
    const std::vector<uint32_t>& start = lists.start;
    const std::vector<uint32_t>& triangles = lists.triangles;
    if (normals.size() != vc) normals.resize(vc);
    const F4 tiny = splat(1e-20f), zero = splat(0.0f), up = splat(1.0f);
    for (size_t i = 0; i < vc; i += 4) {
        F4 sx = zero, sy = zero, sz = zero;
        const uint8_t step = lists.step[i / 4];
        if (step != 0) {
            const uint32_t* first = &triangles[start[i]];
            const uint32_t count = start[i + 1] - start[i];
            for (uint32_t j = 0; j < count; ++j) {
                const uint32_t f = first[j];
                if (step == 1) {
                    sx = add(sx, load(fx + f));
                    sy = add(sy, load(fy + f));
                    sz = add(sz, load(fz + f));
                } else {
                    float* const* every = split[f & 1];
                    sx = add(sx, load(every[0] + f / 2));
                    sy = add(sy, load(every[1] + f / 2));
                    sz = add(sz, load(every[2] + f / 2));
                }
            }
        } else {
            const size_t lanes = std::min<size_t>(4, vc - i);
            uint32_t from[4], count[4], most = 0;
            for (size_t k = 0; k < 4; ++k) {
                const size_t vi = i + std::min(k, lanes - 1);
                from[k] = start[vi];
                count[k] = k < lanes ? start[vi + 1] - start[vi] : 0;
                most = std::max(most, count[k]);
            }
            for (uint32_t j = 0; j < most; ++j) {
                uint32_t at[4];
                for (int k = 0; k < 4; ++k) at[k] = j < count[k] ? triangles[from[k] + j] : none;
                sx = add(sx, gather(fx, at));
                sy = add(sy, gather(fy, at));
                sz = add(sz, gather(fz, at));
            }
        }
        const F4 l = sqrt(add(add(mul(sx, sx), mul(sy, sy)), mul(sz, sz)));
        const F4 keep = gt(l, tiny);
        storePoints(reinterpret_cast<float*>(normals.data()), i, vc, select(keep, div(sx, l), zero), select(keep, div(sy, l), up),
                    select(keep, div(sz, l), zero));
    }
}

namespace {

// An index list with its triangle lists (buildNormalLists), shared by the deformables whose
// originals have that list: the foam pieces of one shape, and the body of every level. The run
// keeps the last few, so a level's start builds only the lists of shapes it has not met.
struct SharedNormalLists {
    struct Entry {
        size_t vertexCount;
        std::shared_ptr<const std::vector<uint32_t>> indices;
        std::shared_ptr<const NormalLists> lists;
        uint64_t lastUse;
    };
    static constexpr size_t kMaxEntries = 16;
    std::vector<Entry> entries;
    uint64_t uses = 0;

    const Entry& find(size_t vertexCount, const std::vector<uint32_t>& indices) {
        auto it = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
            return e.vertexCount == vertexCount && *e.indices == indices;
        });
        if (it == entries.end()) {
            if (entries.size() >= kMaxEntries)
                entries.erase(std::min_element(entries.begin(), entries.end(),
                                               [](const Entry& x, const Entry& y) { return x.lastUse < y.lastUse; }));
            auto lists = std::make_shared<NormalLists>();
            buildNormalLists(vertexCount, indices, *lists);
            it = entries.insert(entries.end(),
                                Entry{vertexCount, std::make_shared<const std::vector<uint32_t>>(indices), std::move(lists), 0});
        }
        it->lastUse = ++uses;
        return *it;
    }
};

} // namespace

// The normals of a deformable mesh's output, worked out from a pass's points when first read.
class DeformedNormals : public NormalsSource {
public:
    // A new index list (the original's): its triangle lists, and arrays for `padded` points.
    void setTriangles(size_t vertexCount, const std::vector<uint32_t>& indices, size_t padded) {
        const SharedNormalLists::Entry& e = Services::current().get<SharedNormalLists>().find(vertexCount, indices);
        indices_ = e.indices;
        lists_ = e.lists;
        for (std::vector<float>* a : {&x_, &y_, &z_}) a->resize(padded);
        n_ = vertexCount;
    }
    // The pass's points (swapped in: the pass refills its arrays from scratch each time).
    void takePoints(std::vector<float>& x, std::vector<float>& y, std::vector<float>& z) {
        x_.swap(x);
        y_.swap(y);
        z_.swap(z);
    }
    void fill(std::vector<Vec3>& normals) override {
        const PointArrays points{x_.data(), y_.data(), z_.data(), n_, x_.size()};
        computeNormalsFromLists(points, *indices_, *lists_, faces_, normals);
    }

private:
    std::shared_ptr<const std::vector<uint32_t>> indices_ = std::make_shared<const std::vector<uint32_t>>();
    std::shared_ptr<const NormalLists> lists_ = std::make_shared<const NormalLists>();
    std::vector<float> x_, y_, z_, faces_;
    size_t n_ = 0;
};

void Deformable::reflect(TypeBuilder<Deformable>& t) {
    t.field("deformers", &Deformable::deformers);
    t.method("Deform", &Deformable::Deform);
}

void Deformable::AddDeformer(Deformer* d) {
    if (!d) return;
    for (auto& r : deformers)
        if (r.get() == d) return;
    deformers.emplace_back(d);
}

bool Deformable::setUp(MeshSlot& filter) {
    if (!filter.sharedMesh) return false;
    if (filter.sharedMesh != output_) {
        // A new mesh in the filter: it becomes the original, and the filter gets our output.
        original_ = filter.sharedMesh;
        output_ = std::make_shared<Mesh>();
        output_->assetName = original_->assetName + " (deformed)";
        normals_ = std::make_shared<DeformedNormals>();
        originalVersion_ = 0;
        filter.sharedMesh = output_;
    }
    if (originalVersion_ != original_->version || output_->vertices.size() != original_->vertices.size()) {
        output_->vertices = original_->vertices;
        output_->uvs = original_->uvs;
        output_->colors = original_->colors;
        output_->indices = original_->indices;
        output_->editNormals() = original_->normals();
        work_.resize(original_->vertices.size());
        // The arrays the four-wide path starts from, padded with copies of the last point.
        const std::vector<Vec3>& v = original_->vertices;
        const size_t padded = (v.size() + 3) & ~size_t(3);
        for (std::vector<float>* a : {&originalX_, &originalY_, &originalZ_, &x_, &y_, &z_}) a->resize(padded);
        for (size_t i = 0; i < padded; ++i) {
            const Vec3& p = v[std::min(i, v.size() - 1)];
            originalX_[i] = p.x;
            originalY_[i] = p.y;
            originalZ_[i] = p.z;
        }
        const size_t runs = (padded + kBoxRun - 1) / kBoxRun;
        for (std::vector<float>* b : {&originalBoxes_, &boxes_, &checkBoxes_}) b->resize(8 * runs);
        fitBoxes(PointArrays{originalX_.data(), originalY_.data(), originalZ_.data(), v.size(), padded, originalBoxes_.data()});
        checkSteps_ = 0;
        normals_->setTriangles(v.size(), original_->indices, padded);
        originalVersion_ = original_->version;
    }
    return true;
}

void Deformable::Deform() {
    ProfileScope profile(FrameProfile::Deformation);
    MeshSlot* filter = getComponent<MeshSlot>();
    if (!filter || !setUp(*filter)) return;
    const Mat4& meshToWorld = transform().localToWorld();
    // What this pass depends on: the original (and our output, should someone have written to
    // it), then each live deformer in order with its settings and matrices.
    auto addWords = [this](const void* p, size_t bytes) {
        const size_t at = inputs_.size();
        inputs_.resize(at + bytes / sizeof(uint32_t));
        std::memcpy(inputs_.data() + at, p, bytes);
    };
    inputs_.clear();
    steps_.clear();
    stepStart_.clear();
    inputs_.push_back(output_->version);  // first: the pass below sets it to the new version
    addWords(&original_->uid, sizeof original_->uid);
    inputs_.push_back(originalVersion_);
    // An object scaled to nothing (a foam piece that has not started growing) shows nothing and
    // has no inverse: its points would all turn into not-a-number. Leave the mesh as it is.
    auto degenerate = [](const Mat4& m) { return !(std::fabs(glm::determinant(Mat4(m))) > 1e-18f); };
    const bool shown = !degenerate(meshToWorld);
    inputs_.push_back(shown ? 1u : 0u);
    if (shown) {
        Mat4 worldToMesh = glm::inverse(meshToWorld);
        for (auto& ref : deformers) {
            Deformer* d = ref.get();
            if (!d || !d->isLive()) continue;
            const Mat4& dToWorld = d->transform().localToWorld();
            if (degenerate(dToWorld)) continue;
            Step& step = steps_.emplace_back(Step{d, glm::inverse(dToWorld) * meshToWorld, worldToMesh * dToWorld});
            stepStart_.push_back(inputs_.size());
            // Its kind, settings and matrices say all a deformer does: which object holds it does not.
            const std::type_info* kind = &typeid(*d);
            addWords(&kind, sizeof kind);
            addWords(&step.toLocal, sizeof step.toLocal);
            addWords(&step.toMesh, sizeof step.toMesh);
            d->appendSettings(inputs_);
        }
    }
    stepStart_.push_back(inputs_.size());
    if (inputs_ == lastInputs_) return;
    if (shown) {
        if (path_ == Path::Reference) deformReference();
        else deformArrays();
        output_->markChanged();
        // The output's new version is part of what the next pass compares.
        inputs_[0] = output_->version;
    }
    inputs_.swap(lastInputs_);
    stepStart_.swap(lastStepStart_);
}

void Deformable::deformReference() {
    const std::vector<Vec3>& src = original_->vertices;
    std::copy(src.begin(), src.end(), work_.begin());
    for (const Step& step : steps_) step.deformer->deform(work_.data(), work_.size(), step.toLocal, step.toMesh);
    output_->vertices.swap(work_);
    // work_ now holds last frame's output, same size: refilled from the original next pass.
    computeNormals(output_->vertices, output_->indices, output_->editNormals());
}

size_t Deformable::unchangedLeadingSteps() const {
    // The words before the first step (the original, shown or not) must match, the output's
    // version aside: it only says whether someone else wrote to the output.
    const size_t header = stepStart_.front();
    if (lastInputs_.empty() || lastStepStart_.empty() || lastStepStart_.front() != header ||
        !std::equal(inputs_.begin() + 1, inputs_.begin() + static_cast<std::ptrdiff_t>(header), lastInputs_.begin() + 1))
        return 0;
    size_t k = 0;
    for (; k + 1 < stepStart_.size() && k + 1 < lastStepStart_.size(); ++k) {
        const size_t a = stepStart_[k], b = stepStart_[k + 1], la = lastStepStart_[k], lb = lastStepStart_[k + 1];
        if (b - a != lb - la || !std::equal(inputs_.begin() + static_cast<std::ptrdiff_t>(a), inputs_.begin() + static_cast<std::ptrdiff_t>(b),
                                            lastInputs_.begin() + static_cast<std::ptrdiff_t>(la)))
            break;
    }
    return k;
}

void Deformable::deformArrays() {
    const size_t steps = steps_.size();
    if (scratch_.size() < steps) scratch_.resize(steps);
    // The steps' results depend on nothing but their points and their words: when the first
    // few have the words they had when the checkpoint was taken, their result is the
    // checkpoint's points, bit for bit.
    auto prefixEnd = [this](size_t k) { return inputs_.begin() + static_cast<std::ptrdiff_t>(stepStart_[k]); };
    const bool resume = checkSteps_ > 0 && checkSteps_ <= steps && checkX_.size() == x_.size() &&
                        checkInputs_.size() + 1 == stepStart_[checkSteps_] &&
                        std::equal(checkInputs_.begin(), checkInputs_.end(), inputs_.begin() + 1);
    const size_t first = resume ? checkSteps_ : 0;
    std::copy((resume ? checkX_ : originalX_).begin(), (resume ? checkX_ : originalX_).end(), x_.begin());
    std::copy((resume ? checkY_ : originalY_).begin(), (resume ? checkY_ : originalY_).end(), y_.begin());
    std::copy((resume ? checkZ_ : originalZ_).begin(), (resume ? checkZ_ : originalZ_).end(), z_.begin());
    // The boxes of the points the first step takes, while the steps keep them.
    const bool boxes = !resume || checkHasBoxes_;
    if (boxes) std::copy((resume ? checkBoxes_ : originalBoxes_).begin(), (resume ? checkBoxes_ : originalBoxes_).end(), boxes_.begin());
    // A new checkpoint before the first step whose inputs changed since the last pass: that
    // one (the scrolling noise) is likely to change again, the ones before it not.
    const size_t stable = unchangedLeadingSteps();
    PointArrays points{x_.data(), y_.data(), z_.data(), original_->vertices.size(), x_.size(), boxes ? boxes_.data() : nullptr};
    for (size_t k = first; k < steps; ++k) {
        if (k == stable && k > first) {
            checkX_ = x_;
            checkY_ = y_;
            checkZ_ = z_;
            checkHasBoxes_ = points.boxes != nullptr;
            if (checkHasBoxes_) checkBoxes_ = boxes_;
            checkInputs_.assign(inputs_.begin() + 1, prefixEnd(k));
            checkSteps_ = k;
        }
        const Step& step = steps_[k];
        step.deformer->deformArrays(points, step.toLocal, step.toMesh, scratch_[k]);
        if (!step.deformer->keepsBoxes()) points.boxes = nullptr;
    }
    static_assert(sizeof(Vec3) == 3 * sizeof(float), "points are packed x, y, z");
    float* out = reinterpret_cast<float*>(output_->vertices.data());
    for (size_t i = 0; i < points.n; i += 4)
        storePoints(out, i, points.n, simd4::load(x_.data() + i), simd4::load(y_.data() + i), simd4::load(z_.data() + i));
    normals_->takePoints(x_, y_, z_);
    output_->setNormalsSource(normals_);
}

void Deformable::onLateFrame() { Deform(); }

void registerMeshTypes() {
    Registry& r = Registry::instance();
    r.add<MeshSlot>();
    r.add<Deformer>();
    r.add<SpherifyDeformer>();
    r.add<TwistDeformer>();
    r.add<BulgeDeformer>();
    r.add<PerlinNoiseDeformer>();
    r.add<CellularNoiseDeformer>();
    r.add<Deformable>();
    r.add<ProceduralMesh>();
    ProceduralMesh::makeMeshesAhead();
    r.add<Cuttable>();
    r.add<SlicedPiece>();
}

} // namespace engine
