#pragma once
// Base of the mesh deformers. A deformer works in its own object's space: the deformable mesh
// moves points into that space, lets the deformer change them and moves them back, so placing,
// turning and scaling the deformer's object places the effect. A deformer takes part while it
// is enabled and its object is active.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/mesh/deform_points.h"
#include "platform/reflect/registry.h"

namespace engine {

class Deformer : public Component {
    ENGINE_REFLECT(Deformer)
public:
    // Changes n points given in mesh space: toLocal takes them into deformer space, toMesh
    // brings them back. Called once per frame per deformable mesh; must not allocate.
    virtual void deform(Vec3* points, size_t n, const Mat4& toLocal, const Mat4& toMesh) const = 0;
    // Appends every setting the effect depends on (besides the points and the two matrices) to
    // `out`, bit for bit: the deformable mesh skips a pass whose inputs all equal the last
    // pass's, so a setting left out here would leave a stale surface when only it changes.
    virtual void appendSettings(std::vector<uint32_t>& out) const = 0;
    // The same change on points held as arrays, four at a time where the deformer has such a
    // path: bit for bit what deform() gives (same operations in the same order, none fused).
    // The base version runs deform() on an interleaved copy.
    virtual void deformArrays(PointArrays& points, const Mat4& toLocal, const Mat4& toMesh, DeformScratch& scratch) const;
    // Whether deformArrays leaves points.boxes (when given) true to the points it returns, by
    // fitting again the boxes of the runs it moved; the deformable mesh drops the boxes after
    // a deformer that does not.
    virtual bool keepsBoxes() const { return false; }

protected:
    template <typename... T> static void appendBits(std::vector<uint32_t>& out, const T&... values) {
        (appendOne(out, values), ...);
    }

private:
    template <typename T> static void appendOne(std::vector<uint32_t>& out, const T& v) {
        static_assert(sizeof(T) % sizeof(uint32_t) == 0, "settings are stored as whole 32-bit words");
        uint32_t words[sizeof(T) / sizeof(uint32_t)];
        std::memcpy(words, &v, sizeof(T));
        out.insert(out.end(), words, words + sizeof(T) / sizeof(uint32_t));
    }
};

} // namespace engine
