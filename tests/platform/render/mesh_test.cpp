// The box around a mesh's points, four at a time, against the plain loop over them.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "platform/render/mesh.h"

using namespace engine;

namespace {

Bounds plainBounds(const std::vector<Vec3>& points) {
    Bounds b;
    if (points.empty()) return b;
    b.min = b.max = points[0];
    for (const Vec3& v : points) {
        b.min = glm::min(b.min, v);
        b.max = glm::max(b.max, v);
    }
    return b;
}

// Point sets of every length up to a few blocks of four, with the values whose bits a careless
// four-wide minimum gets wrong: zeros of both signs met in either order, a not-a-number first or
// later, infinities.
TEST(MeshBounds, SameBitsAsThePlainLoop) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<Vec3> points;
    };
    std::vector<Vec3> ramp;
    for (int i = 0; i < 11; ++i) ramp.emplace_back(0.3f * i - 1.2f, 2.0f - 0.7f * i, (i % 3) * 0.5f + 1.0f);
    const Case cases[] = {
        {"a ramp", ramp},
        // Point 1's x and y come after point 4's in the four-wide lanes, and its z before point 6's.
        {"+0 before -0", {{1, 1, 1}, {0.0f, 2, 0.0f}, {2, 1, 1}, {3, 1, 1}, {-0.0f, 5, 5}, {1, 1, 1}, {1, 1, -0.0f}, {1, 1, 1}, {2, 2, 2}}},
        {"-0 before +0", {{1, 1, 1}, {2, -0.0f, 1}, {3, 1, 1}, {4, 1, 1}, {5, 0.0f, 1}, {6, 1, 1}, {1, 1, 1}, {1, 1, 1}}},
        {"zero largest", {{-1, -2, -3}, {-0.0f, -1, -1}, {-2, -1, -1}, {-3, -1, -1}, {0.0f, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}},
        {"not a number first", {{nan, 1, 2}, {1, 2, 3}, {-1, -2, -3}, {4, 5, 6}, {7, 8, 9}}},
        {"not a number later", {{1, 2, 3}, {2, nan, 3}, {-1, -2, nan}, {4, 5, 6}, {nan, nan, nan}, {7, 8, 9}}},
        {"infinities", {{1, 2, 3}, {-inf, 2, 3}, {1, inf, 3}, {4, 5, 6}, {7, 8, -inf}}},
    };
    for (const Case& c : cases)
        for (size_t n = 1; n <= c.points.size(); ++n) {
            SCOPED_TRACE(testing::Message() << c.name << ", first " << n);
            const std::vector<Vec3> points(c.points.begin(), c.points.begin() + static_cast<std::ptrdiff_t>(n));
            const Bounds got = boundsOf(points), want = plainBounds(points);
            EXPECT_EQ(std::memcmp(&got, &want, sizeof(Bounds)), 0)
                << "min " << got.min.x << " " << got.min.y << " " << got.min.z << " want " << want.min.x << " " << want.min.y
                << " " << want.min.z;
        }
    const Bounds none = boundsOf({});
    EXPECT_EQ(none.min, Vec3(0));
    EXPECT_EQ(none.max, Vec3(0));
}

} // namespace
