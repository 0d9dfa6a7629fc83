// The box around a mesh's points, four points at a time.
#include "platform/render/mesh.h"

#include "platform/core/simd4.h"

namespace engine {

Bounds boundsOf(const std::vector<Vec3>& points) {
    Bounds b;
    if (points.empty()) return b;
    auto plain = [&] {
        b.min = b.max = points[0];
        for (const Vec3& v : points) {
            b.min = glm::min(b.min, v);
            b.max = glm::max(b.max, v);
        }
        return b;
    };
    // Four points are twelve floats, x y z x | y z x y | z x y z: three four-wide minima and
    // maxima kept over those rows keep each axis in fixed lanes, with no shuffling. Each lane
    // keeps the first of its smallest (largest) values, as the plain loop does; only a zero can
    // differ in its bits from a value it equals, so a box with a zero side is worked out plainly.
    static_assert(sizeof(Vec3) == 3 * sizeof(float), "points are packed x, y, z");
    using namespace simd4;
    const size_t blocks = points.size() / 4;
    const float* f = reinterpret_cast<const float*>(points.data());
    const Vec3& first = points[0];
    float start[12];
    for (int k = 0; k < 12; ++k) start[k] = first[k % 3];
    F4 lo[3] = {load(start), load(start + 4), load(start + 8)}, hi[3] = {lo[0], lo[1], lo[2]};
    for (size_t k = 0; k < blocks; ++k)
        for (int r = 0; r < 3; ++r) {
            const F4 row = load(f + 12 * k + 4 * r);
            lo[r] = min(row, lo[r]);
            hi[r] = max(row, hi[r]);
        }
    float l[12], h[12];
    for (int r = 0; r < 3; ++r) {
        store(l + 4 * r, lo[r]);
        store(h + 4 * r, hi[r]);
    }
    b.min = b.max = first;
    for (int k = 0; k < 12; ++k) {
        const int a = k % 3;
        if (l[k] < b.min[a]) b.min[a] = l[k];
        if (b.max[a] < h[k]) b.max[a] = h[k];
    }
    for (size_t i = 4 * blocks; i < points.size(); ++i) {
        b.min = glm::min(b.min, points[i]);
        b.max = glm::max(b.max, points[i]);
    }
    for (int a = 0; a < 3; ++a)
        if (b.min[a] == 0 || b.max[a] == 0) return plain();
    return b;
}

} // namespace engine
