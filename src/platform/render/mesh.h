#pragma once
// Triangle meshes from vertex and index arrays. Renderers upload them on first use and again
// whenever `version` changes (deformed meshes change every frame).
#include <cstdint>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/core/math.h"

namespace engine {

struct Bounds {
    Vec3 min{0, 0, 0};
    Vec3 max{0, 0, 0};
    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 extents() const { return (max - min) * 0.5f; }
    Vec3 size() const { return max - min; }
    bool contains(const Vec3& p) const {
        return p.x >= min.x && p.y >= min.y && p.z >= min.z && p.x <= max.x && p.y <= max.y && p.z <= max.z;
    }
    bool intersects(const Bounds& o) const {
        return min.x <= o.max.x && max.x >= o.min.x && min.y <= o.max.y && max.y >= o.min.y && min.z <= o.max.z &&
               max.z >= o.min.z;
    }
};

class Mesh : public Asset {
public:
    std::vector<Vec3> vertices;
    std::vector<Vec3> normals;    // empty or one per vertex
    std::vector<Vec2> uvs;        // empty or one per vertex
    std::vector<Color> colors;    // empty or one per vertex
    std::vector<uint32_t> indices;  // triangles
    unsigned version = 1;         // bump after changing the arrays
    unsigned long long uid = nextUid();

    Bounds bounds() const {
        Bounds b;
        if (vertices.empty()) return b;
        b.min = b.max = vertices[0];
        for (const Vec3& v : vertices) {
            b.min = glm::min(b.min, v);
            b.max = glm::max(b.max, v);
        }
        return b;
    }
    // Smooth normals from the triangles (area weighted).
    void recalculateNormals() {
        normals.assign(vertices.size(), Vec3(0));
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            uint32_t a = indices[i], b = indices[i + 1], c = indices[i + 2];
            Vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
        for (Vec3& n : normals) {
            float l = glm::length(n);
            n = l > 1e-12f ? n / l : Vec3(0, 1, 0);
        }
        ++version;
    }
    void markChanged() { ++version; }

private:
    static unsigned long long nextUid() {
        static unsigned long long n = 0;
        return ++n;
    }
};

} // namespace engine
