/*
 * Cuts an indexed triangle mesh in two along a plane, closes both halves, and builds scene objects
 * from the result. sliceMesh sorts vertices by signed distance, then sends triangles whole or
 * clipped to two PieceBuilders, which also note the edges lying in the plane. Once all triangles
 * are through, buildCap joins those edges into loops, bridges holes, clips ears and appends the
 * cap behind the surface triangles. The two builders share one CapPoints table, so a cut point has
 * the same id on both sides. sliceObject runs this on an object's mesh and spreads material, mass
 * and motion over two new objects.
 */
#include "platform/mesh/slicer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <unordered_map>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/portable_math.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/mesh/Cuttable.h"
#include "platform/mesh/SlicedPiece.h"
#include "platform/render/MeshSlot.h"
#include "platform/physics/Collider.h"
#include "platform/physics/MeshVolume.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/render/MeshDrawer.h"

namespace engine {

namespace {

bool finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Packs an ordered pair, so direction matters: key(1, 2) and key(2, 1) differ. buildCap relies on
// this to tell an edge from its reverse.
uint64_t key(uint32_t a, uint32_t b) { return (static_cast<uint64_t>(a) << 32) | b; }

// Exact position identity, so points computed the same way weld and nothing else does.
struct PosKey {
    // Raw bits of the three floats, not their numeric values.
    uint32_t x, y, z;
    // Orders by bit pattern, which is not numeric order: -1.0 (0xBF800000) sorts after 2.0
    // (0x40000000). That is enough here, because callers need just a fixed order that depends on
    // the position alone.
    bool operator<(const PosKey& o) const { return x != o.x ? x < o.x : y != o.y ? y < o.y : z < o.z; }
    bool operator==(const PosKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
PosKey posKey(Vec3 p) {
    // +0 and -0 are the same point.
    if (p.x == 0) p.x = 0;
    if (p.y == 0) p.y = 0;
    if (p.z == 0) p.z = 0;
    PosKey k;
    std::memcpy(&k.x, &p.x, 4);
    std::memcpy(&k.y, &p.y, 4);
    std::memcpy(&k.z, &p.z, 4);
    return k;
}
struct PosKeyHash {
    // Collisions cost time but cannot merge points, since operator== compares all the bits. The
    // table is never iterated, so bucket order does not reach the output.
    size_t operator()(const PosKey& k) const {
        uint64_t h = k.x * 0x9E3779B97F4A7C15ull;
        h ^= (k.y + 0x7F4A7C15ull + (h << 6) + (h >> 2)) * 0xBF58476D1CE4E5B9ull;
        h ^= (k.z + 0x94D049BBull + (h << 6) + (h >> 2)) * 0x94D049BB133111EBull;
        return static_cast<size_t>(h ^ (h >> 31));
    }
};

// A corner of a clipped polygon: an input vertex, or the crossing of an input edge.
struct Corner {
    uint32_t a, b;  // a == b: the input vertex a; else the crossing of edge (a, b), ends in position order
    // True for an input vertex snapped to the plane and for a crossing. An edge with both ends
    // flagged becomes part of the cap outline.
    bool onPlane;
};

// Borrowed view of the input for the length of one sliceMesh call; it owns nothing.
struct Source {
    const Mesh& m;
    // Set when the attribute array has exactly one entry per vertex, so it can be indexed by
    // vertex number. Otherwise the attribute is left out of both pieces.
    bool hasN, hasUv, hasC;
    const std::vector<float>& s;  // signed distances
};

// One output piece under construction.
struct PieceBuilder {
    static constexpr uint32_t kNone = UINT32_MAX;
    Mesh mesh;
    std::vector<uint32_t> original;                  // input vertex -> output vertex
    std::unordered_map<uint64_t, uint32_t> crossings;  // Corner (a, b) -> output vertex
    // These are ids into CapPoints, not indices into this piece's mesh, so vertex copies at one
    // position count as one outline point.
    std::vector<std::pair<uint32_t, uint32_t>> capEdges;  // cap point ids, cap winding

    // Returns the output index for a corner, appending the vertex on first use. Asking again for
    // the same corner gives the same index, which emit depends on when it looks corners up a
    // second time for the outline. Each append adds to all the attribute arrays in use, keeping
    // them parallel to the positions.
    uint32_t vertexFor(const Source& src, const Corner& c) {
        const Mesh& m = src.m;
        const uint32_t out = static_cast<uint32_t>(mesh.vertices.size());
        if (c.a == c.b) {
            if (original.empty()) original.assign(m.vertices.size(), kNone);
            if (original[c.a] != kNone) return original[c.a];
            original[c.a] = out;
            mesh.vertices.push_back(m.vertices[c.a]);
            if (src.hasN) mesh.editNormals().push_back(m.normals()[c.a]);
            if (src.hasUv) mesh.uvs.push_back(m.uvs[c.a]);
            if (src.hasC) mesh.colors.push_back(m.colors[c.a]);
            return out;
        }
        auto [it, fresh] = crossings.try_emplace(key(c.a, c.b), out);
        if (!fresh) return it->second;
        // The ends come in position order, so both pieces (and both faces sharing the edge)
        // compute the very same point.
        float sa = src.s[c.a], sb = src.s[c.b];
        // Corners with a != b are made where the ends lie on opposite sides, so sa and sb have
        // opposite signs and the divisor is not zero. With sa = 3 and sb = -1, t = 3 / 4 = 0.75,
        // three quarters of the way to b.
        float t = sa / (sa - sb);
        t = std::clamp(t, 0.0f, 1.0f);
        mesh.vertices.push_back(m.vertices[c.a] + (m.vertices[c.b] - m.vertices[c.a]) * t);
        if (src.hasN) {
            const std::vector<Vec3>& normals = m.normals();
            Vec3 n = normals[c.a] + (normals[c.b] - normals[c.a]) * t;
            float l = glm::length(n);
            // Opposite normals can blend to almost nothing, for instance at t = 0.5, and dividing
            // by that length would give garbage. The first end's normal stands in.
            mesh.editNormals().push_back(l > 1e-12f && std::isfinite(l) ? n / l : normals[c.a]);
        }
        if (src.hasUv) mesh.uvs.push_back(m.uvs[c.a] + (m.uvs[c.b] - m.uvs[c.a]) * t);
        if (src.hasC) mesh.colors.push_back(Color::lerp(m.colors[c.a], m.colors[c.b], t));
        return out;
    }
};

// Cap points, welded by exact position and shared by both pieces.
struct CapPoints {
    std::vector<Vec3> pos;
    std::unordered_map<PosKey, uint32_t, PosKeyHash> ids;
    // Ids are dense and index pos. Vertices split for different normals or uvs share a position
    // and so get one id, which lets an outline close across such seams.
    uint32_t idFor(Vec3 p) {
        auto [it, fresh] = ids.try_emplace(posKey(p), static_cast<uint32_t>(pos.size()));
        if (fresh) pos.push_back(p);
        return it->second;
    }
};

// ---- 2D polygon work for the caps ------------------------------------------------------------

double cross2(const glm::dvec2& o, const glm::dvec2& a, const glm::dvec2& b) {
    // Twice the signed area of triangle (o, a, b), positive for a left turn: (0,0), (1,0), (0,1)
    // gives 1.
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Shoelace sum, positive for counter-clockwise loops. The unit square walked counter-clockwise
// sums to 2 and returns 1; walked the other way it returns -1, which is how buildCap recognises
// holes.
double signedArea(const std::vector<uint32_t>& loop, const std::vector<glm::dvec2>& p) {
    double a = 0;
    for (size_t i = 0, n = loop.size(); i < n; ++i) {
        const glm::dvec2& u = p[loop[i]];
        const glm::dvec2& v = p[loop[(i + 1) % n]];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5;
}

bool insideLoop(const glm::dvec2& q, const std::vector<uint32_t>& loop, const std::vector<glm::dvec2>& p) {
    bool in = false;
    for (size_t i = 0, n = loop.size(), j = n - 1; i < n; j = i++) {
        const glm::dvec2& a = p[loop[i]];
        const glm::dvec2& b = p[loop[j]];
        if ((a.y > q.y) != (b.y > q.y) && q.x < (b.x - a.x) * (q.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Joins a hole (clockwise) into an outer loop (counter-clockwise) through a bridge from the
// hole's rightmost point to a point of the outer loop it can see.
void bridgeHole(std::vector<uint32_t>& outer, const std::vector<uint32_t>& hole, const std::vector<glm::dvec2>& p) {
    // No hole point lies further right than this one, so a bridge leaving towards +x does not cut
    // through the hole itself. Ties keep the first point.
    size_t hm = 0;
    for (size_t i = 1; i < hole.size(); ++i)
        if (p[hole[i]].x > p[hole[hm]].x) hm = i;
    const glm::dvec2 m = p[hole[hm]];
    // Nearest crossing of the ray to +x with the outer loop.
    double bestX = INFINITY;
    size_t bestEdge = SIZE_MAX;
    const size_t n = outer.size();
    for (size_t i = 0; i < n; ++i) {
        const glm::dvec2& a = p[outer[i]];
        const glm::dvec2& b = p[outer[(i + 1) % n]];
        // Skips edges that do not reach the ray's height. An edge starting exactly at that height
        // is kept, so a ray through a corner still hits. A horizontal edge that gets past here
        // lies on the ray, and the branch below handles it before the division.
        if ((a.y > m.y) == (b.y > m.y) && a.y != m.y) continue;
        if (a.y == b.y) {
            // Edge along the ray: its nearer end counts.
            double x = std::min(a.x, b.x);
            if (x >= m.x && x < bestX) { bestX = x; bestEdge = i; }
            continue;
        }
        double x = a.x + (m.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (x >= m.x && x < bestX) { bestX = x; bestEdge = i; }
    }
    size_t pick = 0;
    if (bestEdge == SIZE_MAX) {
        // No crossing (should not happen for a hole inside): take the nearest outer point.
        double best = INFINITY;
        for (size_t i = 0; i < n; ++i) {
            double d = glm::length(p[outer[i]] - m);
            if (d < best) { best = d; pick = i; }
        }
    } else {
        size_t ia = bestEdge, ib = (bestEdge + 1) % n;
        // The edge's end with the larger x is the first candidate. Nothing crosses the segment
        // from m to hit, so just the triangle (m, hit, cand) has to be searched for points in the
        // way.
        pick = p[outer[ia]].x > p[outer[ib]].x ? ia : ib;
        const glm::dvec2 hit(bestX, m.y);
        // A copy, so the searched triangle stays fixed while pick moves to other points.
        const glm::dvec2 cand = p[outer[pick]];
        // A reflex outer point inside the triangle (m, hit, cand) would block the view; take
        // the one making the smallest angle with the ray instead.
        double bestAngle = INFINITY, bestDist = INFINITY;
        for (size_t i = 0; i < n; ++i) {
            if (i == pick) continue;
            const glm::dvec2& q = p[outer[i]];
            const glm::dvec2& prev = p[outer[(i + n - 1) % n]];
            const glm::dvec2& next = p[outer[(i + 1) % n]];
            if (cross2(prev, q, next) > 0) continue;  // convex
            double d1 = cross2(m, hit, q), d2 = cross2(hit, cand, q), d3 = cross2(cand, m, q);
            bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
            // Mixed signs mean q is outside the triangle. Points on its border give a zero and
            // still count as blocking.
            if (neg && pos) continue;
            glm::dvec2 dq = q - m;
            double dist = glm::length(dq);
            if (dist <= 0) continue;
            // Rounding can push the ratio slightly past 1, where acos would return NaN; the clamp
            // prevents that.
            double angle = pm::acos(std::clamp(dq.x / dist, -1.0, 1.0));
            // At equal angles the points lie on one line from m, and the nearer one hides the
            // farther, so distance breaks the tie.
            if (angle < bestAngle || (angle == bestAngle && dist < bestDist)) {
                bestAngle = angle;
                bestDist = dist;
                pick = i;
            }
        }
    }
    // Both ends of the bridge appear twice, once for each direction along it. With outer A B C D,
    // pick at B, and hole X Y Z whose rightmost point is Z, the result is A B Z X Y Z B C D: 4 + 3
    // + 2 entries.
    std::vector<uint32_t> joined;
    joined.reserve(n + hole.size() + 2);
    joined.insert(joined.end(), outer.begin(), outer.begin() + static_cast<long>(pick) + 1);
    for (size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(hm + k) % hole.size()]);
    joined.insert(joined.end(), outer.begin() + static_cast<long>(pick), outer.end());
    outer.swap(joined);
}

// Ear clipping of a simple counter-clockwise polygon (bridged holes allowed). Points lying on
// a straight stretch of the outline are never clipped as ears but stay corners of the
// triangles next to them, so the cap meets every point of the cut surface (no T-junctions).
// Should no ear be found (a self-touching outline, or only a straight run left), the rest is
// fanned so that the loop always ends.
void earClip(std::vector<uint32_t> poly, const std::vector<glm::dvec2>& p, double areaEps,
             std::vector<std::array<uint32_t, 3>>& out) {
    auto inTri = [&](const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c, const glm::dvec2& q) {
        return cross2(a, b, q) > 0 && cross2(b, c, q) > 0 && cross2(c, a, q) > 0;
    };
    // Removes one corner per pass and rescans from the start, so the triangle order follows from
    // the polygon alone. A polygon of n corners gives n - 2 triangles, whether it ends on a last
    // triangle or in the fan.
    while (poly.size() > 3) {
        const size_t n = poly.size();
        bool clipped = false;
        for (size_t i = 0; i < n && !clipped; ++i) {
            uint32_t ia = poly[(i + n - 1) % n], ib = poly[i], ic = poly[(i + 1) % n];
            const glm::dvec2 &a = p[ia], &b = p[ib], &c = p[ic];
            if (cross2(a, b, c) <= areaEps) continue;  // reflex or straight
            bool blocked = false;
            for (size_t k = 0; k < n && !blocked; ++k) {
                uint32_t iq = poly[k];
                if (iq == ia || iq == ib || iq == ic) continue;
                const glm::dvec2& q = p[iq];
                if (q == a || q == b || q == c) continue;  // bridge copies
                blocked = inTri(a, b, c, q);
            }
            if (blocked) continue;
            out.push_back({ia, ib, ic});
            poly.erase(poly.begin() + static_cast<long>(i));
            clipped = true;
        }
        if (!clipped) {
            for (size_t i = 1; i + 1 < poly.size(); ++i) out.push_back({poly[0], poly[i], poly[i + 1]});
            return;
        }
    }
    if (poly.size() == 3) out.push_back({poly[0], poly[1], poly[2]});
}

// Builds one piece's cap from its edges and appends it to the piece's mesh.
void buildCap(PieceBuilder& piece, const CapPoints& points, Vec3 capNormal, Vec3 centre, float uvScale,
              const Source& src, double areaEps, int& openOutlines) {
    // Edges met in both directions (faces lying in the plane, or touching outlines) cancel.
    std::map<uint64_t, int> count;
    // Nets out directions: (1,2), (2,3), (2,1) leaves a count of 1 for (2,3) and 0 for (1,2). An
    // edge and its reverse can never both keep a positive count. Edges whose ends welded to one
    // point are skipped.
    for (auto [a, b] : piece.capEdges) {
        if (a == b) continue;
        auto rev = count.find(key(b, a));
        if (rev != count.end() && rev->second > 0) {
            --rev->second;
            continue;
        }
        ++count[key(a, b)];
    }
    // Outgoing edges per point in first-seen order.
    std::vector<std::pair<uint32_t, uint32_t>> edges;
    // Walks the original list again rather than the map, so surviving edges keep face order
    // instead of key order. Each one taken uses up one count, so a repeated edge survives as often
    // as its net count says.
    for (auto [a, b] : piece.capEdges) {
        auto it = count.find(key(a, b));
        if (it == count.end() || it->second <= 0) continue;
        --it->second;
        edges.push_back({a, b});
    }
    if (edges.empty()) return;
    std::unordered_map<uint32_t, std::vector<size_t>> out;
    for (size_t i = 0; i < edges.size(); ++i) out[edges[i].first].push_back(i);
    std::vector<char> used(edges.size(), 0);
    std::vector<std::vector<uint32_t>> loops;
    // Follows edges end to start until the walk returns to its first point: 1→2, 2→3, 3→1 gives
    // the loop 1, 2, 3. Where several edges leave a point, the first unused one in list order is
    // taken, which keeps the result repeatable.
    for (size_t start = 0; start < edges.size(); ++start) {
        if (used[start]) continue;
        std::vector<uint32_t> loop;
        size_t e = start;
        bool closed = false;
        while (true) {
            used[e] = 1;
            loop.push_back(edges[e].first);
            uint32_t next = edges[e].second;
            if (next == edges[start].first) { closed = true; break; }
            size_t found = SIZE_MAX;
            auto it = out.find(next);
            if (it != out.end())
                for (size_t cand : it->second)
                    if (!used[cand]) { found = cand; break; }
            // Dead end. The edges walked so far stay marked as used and do not join another loop.
            if (found == SIZE_MAX) break;
            e = found;
        }
        if (closed && loop.size() >= 3) loops.push_back(std::move(loop));
        else if (!closed) ++openOutlines;
    }
    if (loops.empty()) return;

    // Plane coordinates with u × v = capNormal, so counter-clockwise means facing out.
    Vec3 helper = std::fabs(capNormal.x) < 0.9f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
    // The helper axis must not be nearly parallel to the normal, or the cross product would
    // vanish. For capNormal (0,1,0) the helper is (1,0,0), giving u = (0,0,1) and v = (1,0,0), and
    // u × v is (0,1,0) again.
    Vec3 u = glm::normalize(glm::cross(helper, capNormal));
    Vec3 v = glm::cross(capNormal, u);
    // Indexed by the shared point id, so it is sized for all points, but just the entries used by
    // this piece's loops are filled.
    std::vector<glm::dvec2> p2(points.pos.size());
    for (const auto& loop : loops)
        for (uint32_t id : loop) {
            Vec3 d = points.pos[id] - centre;
            p2[id] = glm::dvec2(glm::dot(d, u), glm::dot(d, v));
        }
    std::vector<std::vector<uint32_t>> outers, holes;
    std::vector<double> outerArea;
    for (auto& l : loops) {
        double a = signedArea(l, p2);
        // Slivers are dropped without counting as open outlines. Past this test the sign alone
        // separates outlines from holes.
        if (std::fabs(a) <= areaEps) continue;
        if (a > 0) {
            outers.push_back(std::move(l));
            outerArea.push_back(a);
        } else {
            holes.push_back(std::move(l));
        }
    }
    // Each hole goes to the smallest outline around it; bridged rightmost first.
    std::vector<std::vector<size_t>> holesOf(outers.size());
    for (size_t h = 0; h < holes.size(); ++h) {
        // Outlines can nest: a hole in an island of area 4, itself inside a ring of area 100, lies
        // in both and must go to the island. Testing the hole's first point stands for the whole
        // hole.
        size_t best = SIZE_MAX;
        for (size_t o = 0; o < outers.size(); ++o)
            if (insideLoop(p2[holes[h][0]], outers[o], p2) && (best == SIZE_MAX || outerArea[o] < outerArea[best])) best = o;
        if (best != SIZE_MAX) holesOf[best].push_back(h);
        else ++openOutlines;  // a hole with nothing around it: an inside-out outline
    }
    std::vector<std::array<uint32_t, 3>> tris;
    for (size_t o = 0; o < outers.size(); ++o) {
        std::vector<size_t>& hs = holesOf[o];
        auto maxX = [&](size_t h) {
            double x = -INFINITY;
            for (uint32_t id : holes[h]) x = std::max(x, p2[id].x);
            return x;
        };
        // With the rightmost hole joined first, a hole further left can bridge to it as part of
        // the outline. The stable sort keeps equal holes in the order they were found.
        std::stable_sort(hs.begin(), hs.end(), [&](size_t a, size_t b) { return maxX(a) > maxX(b); });
        std::vector<uint32_t> poly = outers[o];
        for (size_t h : hs) bridgeHole(poly, holes[h], p2);
        earClip(std::move(poly), p2, areaEps, tris);
    }
    if (tris.empty()) return;

    Mesh& m = piece.mesh;
    // The cap gets its own vertices instead of reusing the rim's, because it needs a flat normal
    // and planar uvs. Its triangles share them, and their positions match the rim so the two still
    // weld.
    std::unordered_map<uint32_t, uint32_t> vert;
    for (const auto& t : tris) {
        uint32_t idx[3];
        for (int k = 0; k < 3; ++k) {
            auto [it, fresh] = vert.try_emplace(t[k], static_cast<uint32_t>(m.vertices.size()));
            if (fresh) {
                m.vertices.push_back(points.pos[t[k]]);
                if (src.hasN) m.editNormals().push_back(capNormal);
                // The cut centre lands on (0.5, 0.5). With a mesh size of 2 the scale is 0.5, so a
                // point 0.5 along u gets 0.5 * 0.5 + 0.5 = 0.75.
                if (src.hasUv)
                    m.uvs.emplace_back(static_cast<float>(p2[t[k]].x) * uvScale + 0.5f,
                                       static_cast<float>(p2[t[k]].y) * uvScale + 0.5f);
                if (src.hasC) m.colors.push_back(Color::white());
            }
            idx[k] = it->second;
        }
        m.indices.insert(m.indices.end(), {idx[0], idx[1], idx[2]});
    }
}

} // namespace

// Sums the signed volumes of tetrahedra from the origin to each triangle, six times too large
// until the final division. For a closed mesh the parts outside cancel, so the origin may lie
// anywhere. Triangles with bad indices are skipped.
float meshVolume(const Mesh& mesh) {
    double v = 0;
    const size_t vc = mesh.vertices.size();
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        if (a >= vc || b >= vc || c >= vc) continue;
        glm::dvec3 pa(mesh.vertices[a]), pb(mesh.vertices[b]), pc(mesh.vertices[c]);
        v += glm::dot(pa, glm::cross(pb, pc));
    }
    return static_cast<float>(v / 6.0);
}

MeshSlices sliceMesh(const Mesh& m, const SlicePlane& plane) {
    MeshSlices r;
    const float len = glm::length(plane.normal);
    // Written as !(len > ...) so that a NaN length is refused too.
    if (!finite(plane.normal) || !std::isfinite(plane.distance) || !(len > 1e-12f)) {
        r.problem = "the cutting plane has no usable normal (zero or not finite)";
        return r;
    }
    // Dividing both by the same length leaves the plane where it was: normal (0,2,0) with distance
    // -4 becomes (0,1,0) with -2, still y = 2. Distances are then true lengths and can be compared
    // with eps.
    const Vec3 n = plane.normal / len;
    const float d = plane.distance / len;
    const size_t vc = m.vertices.size();
    if (vc == 0 || m.indices.size() < 3) {
        r.problem = "the mesh has no triangles";
        return r;
    }
    Bounds b = m.bounds();
    // The bounds diagonal, from which the tolerances below are scaled. The floor keeps 1 / size
    // finite when all points coincide.
    const float size = std::max(glm::length(b.size()), 1e-6f);
    const float eps = size * 1e-5f;
    std::vector<float> s(vc);
    std::vector<signed char> side(vc);
    std::vector<char> good(vc);
    // Sorts vertices into +1, -1 or 0 for on the plane, and sets near-plane distances to exactly
    // 0. With a size of 10, eps is 1e-4. A vertex that is not finite also gets side 0, but
    // triangles using it are dropped before side is read.
    for (size_t i = 0; i < vc; ++i) {
        good[i] = finite(m.vertices[i]);
        float v = good[i] ? glm::dot(n, m.vertices[i]) + d : 0.0f;
        if (!std::isfinite(v)) good[i] = 0, v = 0;
        side[i] = v > eps ? 1 : v < -eps ? -1 : 0;
        s[i] = side[i] == 0 ? 0.0f : v;
    }
    const Source source{m, m.normals().size() == vc, m.uvs.size() == vc, m.colors.size() == vc, s};

    PieceBuilder piece[2];
    CapPoints points;
    const double minArea = static_cast<double>(size) * size * 1e-12;
    auto pointOf = [&](PieceBuilder& pb, const Corner& c) { return points.idFor(pb.mesh.vertices[pb.vertexFor(source, c)]); };

    // The crossing of edge (a, c), its ends put in position order: the faces on both sides of
    // an edge may use different vertex copies, and they must still compute the same point.
    auto crossing = [&](uint32_t a, uint32_t c) {
        // One face may walk an edge 7→3 and its neighbour 3→7; both must yield the same Corner.
        // Interpolating from opposite ends could round differently and leave two points that do
        // not weld.
        PosKey ka = posKey(m.vertices[a]), kc = posKey(m.vertices[c]);
        bool swap = kc < ka || (kc == ka && c < a);
        return swap ? Corner{c, a, true} : Corner{a, c, true};
    };

    // Emits the polygon (convex, 3 or 4 corners) into piece k as a fan; records its edges that
    // lie in the plane, reversed, as the cap's outline.
    auto emit = [&](int k, const Corner* poly, int count) {
        PieceBuilder& pb = piece[k];
        uint32_t v[4];
        for (int i = 0; i < count; ++i) v[i] = pb.vertexFor(source, poly[i]);
        // A quad becomes (0,1,2) and (0,2,3), keeping the input winding.
        for (int i = 1; i + 1 < count; ++i) pb.mesh.indices.insert(pb.mesh.indices.end(), {v[0], v[i], v[i + 1]});
        for (int i = 0; i < count; ++i) {
            const Corner& a = poly[i];
            const Corner& c = poly[(i + 1) % count];
            // Reversed because the cap lies across the edge from this polygon, and two faces
            // sharing an edge must run along it in opposite directions. The braces also fix the
            // order of the calls, so c gets its id before a.
            if (a.onPlane && c.onPlane) pb.capEdges.push_back({pointOf(pb, c), pointOf(pb, a)});
        }
    };

    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const uint32_t tri[3] = {m.indices[t], m.indices[t + 1], m.indices[t + 2]};
        // The range checks come first, since good is indexed by the same values.
        if (tri[0] >= vc || tri[1] >= vc || tri[2] >= vc || !good[tri[0]] || !good[tri[1]] || !good[tri[2]]) {
            ++r.droppedTriangles;
            continue;
        }
        const Vec3 &pa = m.vertices[tri[0]], &pb = m.vertices[tri[1]], &pc = m.vertices[tri[2]];
        glm::dvec3 tn = glm::cross(glm::dvec3(pb - pa), glm::dvec3(pc - pa));
        // The cross product's length is twice the triangle's area; squaring both sides avoids a
        // square root.
        if (glm::dot(tn, tn) <= minArea * minArea) {
            ++r.droppedTriangles;
            continue;
        }
        int pos = 0, neg = 0;
        for (uint32_t i : tri) pos += side[i] > 0, neg += side[i] < 0;
        Corner whole[3];
        for (int i = 0; i < 3; ++i) whole[i] = {tri[i], tri[i], side[tri[i]] == 0};
        // All three edges of such a triangle go into the outline list and cancel against those of
        // its neighbours in the same piece, so no second cap is laid over it.
        if (neg == 0 && pos == 0) {
            // Lying in the plane: it closes the piece it faces away from.
            emit(glm::dot(tn, glm::dvec3(n)) > 0 ? 1 : 0, whole, 3);
            continue;
        }
        // A whole triangle can still have an edge in the plane, and emit records it. When two
        // faces on the same side share that edge, as on a ridge touching the plane, buildCap
        // cancels the pair.
        if (neg == 0) { emit(0, whole, 3); continue; }
        if (pos == 0) { emit(1, whole, 3); continue; }
        // Crossing: clip against each side.
        for (int k = 0; k < 2; ++k) {
            const int want = k == 0 ? 1 : -1;
            Corner poly[4];
            int count = 0;
            for (int i = 0; i < 3; ++i) {
                uint32_t a = tri[i], c = tri[(i + 1) % 3];
                // Keeps corners on the wanted side or on the plane and adds a crossing where an
                // edge changes side. For sides +, +, - the first piece gets two corners and two
                // crossings, the second one corner and two crossings, so four slots are enough.
                if (side[a] == want || side[a] == 0) poly[count++] = whole[i];
                if (side[a] * side[c] < 0) poly[count++] = crossing(a, c);
            }
            emit(k, poly, count);
        }
    }

    // Returns before r.pieces is filled, so a failed cut hands back two empty meshes.
    if (piece[0].mesh.indices.empty() || piece[1].mesh.indices.empty()) {
        r.problem = piece[0].mesh.indices.empty() && piece[1].mesh.indices.empty()
                        ? "the mesh has no usable triangles"
                        : "the plane misses the mesh (every triangle lies on one side)";
        return r;
    }

    // For the plane y = 2 and bounds centred at (0,5,0), the centre is 3 above the plane and moves
    // to (0,2,0).
    const Vec3 centre = b.center() - n * (glm::dot(n, b.center()) + d);  // projected onto the plane
    const float uvScale = 1.0f / size;
    const double areaEps = static_cast<double>(size) * size * 1e-10;
    for (int k = 0; k < 2; ++k) {
        // Must be read before buildCap appends its triangles, as it marks where the surface ends.
        r.capStart[k] = piece[k].mesh.indices.size();
        // Both pieces add to the same openOutlines counter, so one open cut can be counted once
        // for each side.
        buildCap(piece[k], points, k == 0 ? -n : n, centre, uvScale, source, areaEps, r.openOutlines);
        r.pieces[k] = std::move(piece[k].mesh);
        r.pieces[k].markChanged();
    }
    return r;
}

// ---- Scene objects ---------------------------------------------------------------------------

namespace {

// Copies the index range [first, last) with just the vertices it uses, renumbered in order of
// first use. An attribute is carried over when it has one entry per vertex.
std::shared_ptr<Mesh> subMesh(const Mesh& m, size_t first, size_t last) {
    auto out = std::make_shared<Mesh>();
    std::unordered_map<uint32_t, uint32_t> map;
    const bool n = m.normals().size() == m.vertices.size(), uv = m.uvs.size() == m.vertices.size(),
               c = m.colors.size() == m.vertices.size();
    for (size_t i = first; i < last; ++i) {
        auto [it, fresh] = map.try_emplace(m.indices[i], static_cast<uint32_t>(out->vertices.size()));
        if (fresh) {
            uint32_t v = m.indices[i];
            out->vertices.push_back(m.vertices[v]);
            if (n) out->editNormals().push_back(m.normals()[v]);
            if (uv) out->uvs.push_back(m.uvs[v]);
            if (c) out->colors.push_back(m.colors[v]);
        }
        out->indices.push_back(it->second);
    }
    return out;
}

void copyLook(MeshDrawer& to, const MeshDrawer& from) {
    to.sharedMaterial = from.sharedMaterial;
    // A tinted own copy (MaterialColor, blinking) carries over as the piece's own copy.
    if (from.hasOwnMaterial() && from.renderMaterial()) *to.material() = *from.renderMaterial();
}

} // namespace

ObjectSlices sliceObject(SceneObject& obj, const SlicePlane& localPlane) {
    ObjectSlices r;
    auto* slot = obj.getComponent<MeshSlot>();
    std::shared_ptr<Mesh> mesh = slot ? slot->sharedMesh : nullptr;
    // A missing mesh is reported through the same problem field as a failed cut, so one check
    // below handles both.
    MeshSlices cut;
    if (!mesh) cut.problem = "it has no mesh";
    else cut = sliceMesh(*mesh, localPlane);
    if (!cut.cut()) {
        r.problem = cut.problem;
        logf(LogLevel::Warning, "Mesh slicer: '", obj.path(), "' not cut: ", cut.problem);
        return r;
    }
    if (cut.droppedTriangles > 0 || cut.openOutlines > 0)
        logf(LogLevel::Info, "Mesh slicer: '", obj.path(), "': ", cut.droppedTriangles,
             " degenerate triangles left out, ", cut.openOutlines, " open cut outlines not capped");

    World& world = obj.world();
    // Marker, drawer, collider and body are all optional, and the code below has a fallback for
    // each. The body may also sit on a parent.
    const Cuttable* marker = obj.getComponent<Cuttable>();
    const MeshDrawer* drawer = obj.getComponent<MeshDrawer>();
    const Collider* collider = obj.getComponent<Collider>();
    const PhysicsBody* body = obj.getComponentInParent<PhysicsBody>();
    const float mass = body ? body->mass : 1.0f;
    // meshVolume is negative for a mesh wound inside out; the mass shares need just the magnitude.
    float vol[2] = {std::fabs(meshVolume(cut.pieces[0])), std::fabs(meshVolume(cut.pieces[1]))};
    float total = vol[0] + vol[1];
    const Transform& from = obj.transform();

    // Nothing returns between here and endBuild, so the two calls stay paired.
    world.beginBuild();
    for (int k = 0; k < 2; ++k) {
        Scene* scene = obj.scene();
        std::string name = obj.name() + " piece " + std::to_string(k + 1);
        SceneObject& p = scene ? world.createObjectIn(*scene, name) : world.createObject(name);
        p.setTag(obj.tag());
        p.transform().setPosition(from.position());
        p.transform().setRotation(from.rotation());
        // The pieces have no parent, so the source's world scale can serve directly as their local
        // scale.
        p.transform().setLocalScale(from.worldScale());

        auto whole = std::make_shared<Mesh>(std::move(cut.pieces[k]));
        const size_t capStart = cut.capStart[k];
        // A separate cap object needs both a cap material and at least one cap triangle; otherwise
        // the cap stays in the main mesh and is drawn with it.
        const bool ownCap = marker && marker->capMaterial && capStart < whole->indices.size();
        auto& pslot = p.addComponent<MeshSlot>();
        pslot.sharedMesh = ownCap ? subMesh(*whole, 0, capStart) : whole;
        auto& pdraw = p.addComponent<MeshDrawer>();
        if (drawer) copyLook(pdraw, *drawer);
        if (ownCap) {
            SceneObject& cap = world.createObject("Cap", &p.transform());
            cap.addComponent<MeshSlot>().sharedMesh = subMesh(*whole, capStart, whole->indices.size());
            cap.addComponent<MeshDrawer>().setSharedMaterial(marker->capMaterial.get());
        }
        auto& vol_ = p.addComponent<MeshVolume>();
        // Collision takes the whole piece, cap included, even when drawing splits it into two
        // meshes.
        vol_.sharedMesh = whole;
        if (collider) vol_.material = collider->material;
        // The marker's layer wins unless it is negative, then the collider's, then 0. With
        // pieceLayer -1 and a collider on layer 3, the piece goes to layer 3.
        vol_.layer = marker && marker->pieceLayer >= 0 ? marker->pieceLayer : collider ? collider->layer : 0;
        vol_.layerMask = marker ? marker->pieceLayerMask : collider ? collider->layerMask : -1;
        auto& pbody = p.addComponent<PhysicsBody>();
        // A mass of 10 with volumes 3 and 1 gives 7.5 and 2.5. A flat mesh encloses no volume, so
        // the halves are equal there, and the floor keeps a tiny sliver from getting zero mass.
        pbody.mass = std::max(total > 0 ? mass * vol[k] / total : mass * 0.5f, 1e-3f);
        if (body) {
            pbody.velocity = body->velocity;
            pbody.angularVelocity = body->angularVelocity;
            pbody.drag = body->drag;
            pbody.angularDrag = body->angularDrag;
        }
        auto& info = p.addComponent<SlicedPiece>();
        info.sourceName = obj.name();
        info.lifetime = marker ? marker->pieceLifetime : 0.0f;
        // Hands the marker's settings on, including piecesCuttable itself, so that pieces of
        // pieces can be cut by the same rules.
        if (marker && marker->piecesCuttable) {
            auto& again = p.addComponent<Cuttable>();
            again.capMaterial = marker->capMaterial;
            again.pieceLifetime = marker->pieceLifetime;
            again.piecesCuttable = true;
            again.pieceLayer = marker->pieceLayer;
            again.pieceLayerMask = marker->pieceLayerMask;
        }
        r.pieces[k].reset(&p);
        // Counts surface and cap together, whether or not the cap became its own object.
        r.triangles[k] = static_cast<int>(whole->indices.size() / 3);
    }
    world.endBuild();
    return r;
}

} // namespace engine
