#pragma once
// Triangle meshes from vertex and index arrays. Renderers upload them on first use and again
// whenever `version` changes (deformed meshes change every frame).
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/render/upload_id.h"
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

// The box around the points: per axis the first of the smallest values and the first of the
// largest, in the points' order (a value that is not a number is passed over, unless the first
// point has it); all zero for no points.
Bounds boundsOf(const std::vector<Vec3>& points);

// Works out a mesh's normals when they are first read: a deformed mesh's, which only whoever
// draws it needs (see Mesh::setNormalsSource).
class NormalsSource {
public:
    virtual ~NormalsSource() = default;
    // The normals of the mesh as it is now into `normals`.
    virtual void fill(std::vector<Vec3>& normals) = 0;
};

// A mesh's normals, or a source that works them out when they are first read; from then on they
// are kept until the next change. A copy carries the normals themselves, never the source, which
// belongs to the one mesh it was given to.
class MeshNormals {
public:
    MeshNormals() = default;
    MeshNormals(const MeshNormals& o) : values_(o.get()) {}
    MeshNormals& operator=(const MeshNormals& o) {
        if (this != &o) {
            values_ = o.get();
            source_.reset();
        }
        return *this;
    }
    MeshNormals(MeshNormals&&) noexcept = default;
    MeshNormals& operator=(MeshNormals&&) noexcept = default;

    const std::vector<Vec3>& get() const {
        if (source_) std::exchange(source_, nullptr)->fill(values_);
        return values_;
    }
    // For writing: the current values (worked out first if they are still to come), no source.
    std::vector<Vec3>& edit() {
        get();
        return values_;
    }
    void setSource(std::shared_ptr<NormalsSource> source) { source_ = std::move(source); }
    bool pending() const { return source_ != nullptr; }

private:
    mutable std::vector<Vec3> values_;
    mutable std::shared_ptr<NormalsSource> source_;
};

class Mesh : public Asset {
public:
    std::vector<Vec3> vertices;
    std::vector<Vec2> uvs;        // empty or one per vertex
    std::vector<Color> colors;    // empty or one per vertex
    std::vector<uint32_t> indices;  // triangles
    unsigned version = 1;         // bump after changing the arrays
    unsigned long long uid = nextUploadId<Mesh>();

    // Empty or one per vertex. Read with normals(), written through editNormals().
    const std::vector<Vec3>& normals() const { return normals_.get(); }
    std::vector<Vec3>& editNormals() { return normals_.edit(); }
    // The normals become what `source` gives when they are next read (once: then they are kept
    // until the next change), so a mesh deformed every frame pays for them only when something
    // reads them, usually the renderer uploading it for a draw. Writing them drops the source.
    void setNormalsSource(std::shared_ptr<NormalsSource> source) { normals_.setSource(std::move(source)); }
    bool normalsPending() const { return normals_.pending(); }

    Bounds bounds() const { return boundsOf(vertices); }
    // Smooth normals from the triangles (area weighted).
    void recalculateNormals() {
        std::vector<Vec3>& normals = editNormals();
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
    MeshNormals normals_;
};

} // namespace engine
