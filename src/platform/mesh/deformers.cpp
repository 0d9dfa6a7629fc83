// The deformers' point functions, our noise, and the deformable mesh's pass.
#include <algorithm>
#include <cmath>

#include "platform/core/frame_profile.h"
#include "platform/core/scene_object.h"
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
// One of the 12 cube-edge gradients. A table, not a switch: the index is random per lattice
// corner, so a 12-way branch mispredicts on almost every corner.
inline float grad(uint32_t h, float x, float y, float z) {
    static constexpr float kG[12][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 0, 1}, {-1, 0, 1},
                                        {1, 0, -1}, {-1, 0, -1}, {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};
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
        cx_ = ix;
        cy_ = iy;
        cz_ = iz;
        valid_ = true;
    }
    // All 27 without branches: cheaper than skipping far cells, whose tests mispredict.
    float best = 1e30f;
    for (int k = 0; k < 27; ++k) {
        float ddx = fp_[k][0] - x, ddy = fp_[k][1] - y, ddz = fp_[k][2] - z;
        float d = ddx * ddx + ddy * ddy + ddz * ddz;
        best = d < best ? d : best;
    }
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

// Radial displacement by a noise function, shared by the two noise deformers.
template <typename Noise>
void displaceByNoise(Vec3* pts, size_t n, const Mat4& toLocalM, const Mat4& toMeshM, const Vec4& offset, float magnitude,
                     float frequency, Noise&& fn) {
    const Affine toLocal(toLocalM), toMesh(toMeshM);
    Vec3 shift(offset.x + offset.w, offset.y + offset.w, offset.z + offset.w);
    for (size_t i = 0; i < n; ++i) {
        Vec3 p = apply(toLocal, pts[i]);
        float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        if (len > 1e-7f) {
            Vec3 q = p * frequency + shift;
            p += p * (magnitude * fn(q.x, q.y, q.z) / len);
        }
        pts[i] = apply(toMesh, p);
    }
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

// ---- The deformable mesh ---------------------------------------------------------------------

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
        originalVersion_ = 0;
        filter.sharedMesh = output_;
    }
    if (originalVersion_ != original_->version || output_->vertices.size() != original_->vertices.size()) {
        output_->vertices = original_->vertices;
        output_->uvs = original_->uvs;
        output_->colors = original_->colors;
        output_->indices = original_->indices;
        output_->normals = original_->normals;
        work_.resize(original_->vertices.size());
        originalVersion_ = original_->version;
    }
    return true;
}

void Deformable::Deform() {
    ProfileScope profile(FrameProfile::Deformation);
    MeshSlot* filter = getComponent<MeshSlot>();
    if (!filter || !setUp(*filter)) return;
    const std::vector<Vec3>& src = original_->vertices;
    std::copy(src.begin(), src.end(), work_.begin());
    const Transform& meshT = transform();
    const Mat4& meshToWorld = meshT.localToWorld();
    // An object scaled to nothing (a foam piece that has not started growing) shows nothing and
    // has no inverse: its points would all turn into not-a-number. Leave the mesh as it is.
    auto degenerate = [](const Mat4& m) { return !(std::fabs(glm::determinant(Mat4(m))) > 1e-18f); };
    if (degenerate(meshToWorld)) return;
    Mat4 worldToMesh = glm::inverse(meshToWorld);
    for (auto& ref : deformers) {
        Deformer* d = ref.get();
        if (!d || !d->isLive()) continue;
        const Mat4& dToWorld = d->transform().localToWorld();
        if (degenerate(dToWorld)) continue;
        Mat4 toLocal = glm::inverse(dToWorld) * meshToWorld;
        Mat4 toMesh = worldToMesh * dToWorld;
        d->deform(work_.data(), work_.size(), toLocal, toMesh);
    }
    output_->vertices.swap(work_);
    computeNormals(output_->vertices, output_->indices, output_->normals);
    output_->markChanged();
    // work_ now holds last frame's output, same size: refilled from the original next pass.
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
    r.add<Cuttable>();
    r.add<SlicedPiece>();
}

} // namespace engine
