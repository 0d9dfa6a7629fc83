/*
 * Measures how deep two world shapes overlap and where a ray first meets a shape or a triangle.
 * contact picks the test by shape type: two round shapes come down to the closest points of their
 * segments, a round shape and a box to the closest points between segment and box, and two boxes
 * to a search for the axis of least overlap. contactFrom starts from that result and chooses
 * another exit face when a round shape's centre has got into a box. Only overlaps and rayShape
 * look at the `empty` flag, so callers of the contact functions have to leave out empty shapes
 * themselves. No state is kept between calls.
 */
#include "platform/physics/geometry.h"

#include <algorithm>
#include <cmath>

namespace engine::physics {

namespace {
// Compared with lengths and with squared lengths alike; as a squared length it treats segments
// shorter than about 0.0003 as points.
constexpr float kEps = 1e-7f;

Contact roundRound(const WorldShape& a, const WorldShape& b) {
    Vec3 c1, c2;
    closestSegments(a.a, a.b, b.a, b.b, c1, c2);
    Vec3 d = c1 - c2;
    float dist = glm::length(d);
    Contact c;
    // Radii of 0.5 each at distance 0.8 overlap by 0.2; at distance 1.5 the depth is -0.5, the gap
    // between them.
    c.depth = a.radius + b.radius - dist;
    if (dist > kEps) c.normal = d / dist;
    else {
        // The segments cross or touch, so their closest points give no direction. The line between
        // the centres stands in, and straight up if these coincide too.
        Vec3 between = a.center - b.center;
        float l = glm::length(between);
        c.normal = l > kEps ? between / l : Vec3(0, 1, 0);
    }
    return c;
}

// Pushes a point out of a box along the face it is nearest to.
Contact pointInsideBox(const Vec3& p, const WorldShape& box, float radius) {
    Vec3 local = p - box.center;
    Contact c;
    float best = 1e30f;
    for (int i = 0; i < 3; ++i) {
        float s = glm::dot(local, box.axis[i]);
        float pen = box.half[i] - std::fabs(s);
        if (pen < best) {
            best = pen;
            c.normal = s >= 0 ? box.axis[i] : -box.axis[i];
        }
    }
    // The point has to reach the face and the round surface has to clear it as well: 0.1 short of
    // the face with radius 0.5 gives a depth of 0.6.
    c.depth = best + radius;
    return c;
}

Contact roundBox(const WorldShape& r, const WorldShape& box) {
    // Alternate between the closest point on the box and on the segment; both are convex, so
    // this settles on the closest pair within a few rounds.
    float t = closestOnSegment(r.a, r.b, box.center);
    Vec3 p = r.a + (r.b - r.a) * t;
    Vec3 q = closestOnBox(box, p);
    // Skipped for a sphere, whose segment is a single point and leaves nothing to alternate.
    for (int i = 0; i < 4 && r.a != r.b; ++i) {
        t = closestOnSegment(r.a, r.b, q);
        p = r.a + (r.b - r.a) * t;
        q = closestOnBox(box, p);
    }
    Vec3 d = p - q;
    float dist = glm::length(d);
    // Closer than this, the point is in the box or on its surface and `d` has no usable direction,
    // so the normal has to come from a face.
    if (dist > 1e-5f) {
        Contact c;
        c.normal = d / dist;
        c.depth = r.radius - dist;
        return c;
    }
    return pointInsideBox(p, box, r.radius);
}

// Separating axis test over the six face directions and up to nine cross products of edges. The
// axis with the least overlap gives normal and depth; a negative depth means the boxes are apart
// along it.
Contact boxBox(const WorldShape& a, const WorldShape& b) {
    Vec3 axes[15];
    int n = 0;
    for (int i = 0; i < 3; ++i) axes[n++] = a.axis[i];
    for (int i = 0; i < 3; ++i) axes[n++] = b.axis[i];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            Vec3 c = glm::cross(a.axis[i], b.axis[j]);
            float l = glm::length(c);
            // Nearly parallel edges give a product too short to normalise; the face axes cover
            // that case.
            if (l > 1e-4f) axes[n++] = c / l;
        }
    Vec3 between = b.center - a.center;
    Contact best;
    best.depth = 1e30f;
    for (int k = 0; k < n; ++k) {
        const Vec3& L = axes[k];
        float ra = 0, rb = 0;
        for (int i = 0; i < 3; ++i) {
            ra += a.half[i] * std::fabs(glm::dot(a.axis[i], L));
            rb += b.half[i] * std::fabs(glm::dot(b.axis[i], L));
        }
        float dist = glm::dot(between, L);
        float overlap = ra + rb - std::fabs(dist);
        // Edge axes only win clearly, so resting boxes keep face normals.
        float score = k < 6 ? overlap : overlap * 1.05f + 1e-4f;
        float bestScore = best.depth;
        // With a face overlap of 0.10, an edge overlap of 0.097 scores about 0.102 and loses,
        // while 0.09 scores about 0.095 and wins. The plain overlap is stored as depth, not the
        // score.
        if (score < bestScore) {
            best.depth = overlap;
            // A positive `dist` means b lies along L as seen from a, so L is flipped to point from
            // b to a.
            best.normal = dist > 0 ? -L : L;
        }
    }
    return best;
}
} // namespace

float closestOnSegment(const Vec3& a, const Vec3& b, const Vec3& p) {
    Vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    if (len2 <= kEps) return 0;
    // Points beyond an end are held at it: for a segment from 0 to 4 and a point at 6 the quotient
    // is 24 / 16 = 1.5, which becomes 1.
    return std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f);
}

void closestSegments(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1, Vec3& c2) {
    Vec3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
    float a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
    float s = 0, t = 0;
    if (a <= kEps && e <= kEps) {
        c1 = p1;
        c2 = p2;
        return;
    }
    if (a <= kEps) {
        // `e` is above kEps here, because the case of two points has already returned.
        t = std::clamp(f / e, 0.0f, 1.0f);
    } else {
        float c = glm::dot(d1, r);
        if (e <= kEps) {
            s = std::clamp(-c / a, 0.0f, 1.0f);
        } else {
            float b = glm::dot(d1, d2);
            float denom = a * e - b * b;
            // Parallel segments have no single closest pair, so s starts at 0 and the steps below
            // fit t, and s again if t runs past an end.
            s = denom > kEps ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
            t = (b * s + f) / e;
            if (t < 0) {
                t = 0;
                // With t held at an end, the earlier s no longer belongs to it and is solved again
                // for that end point.
                s = std::clamp(-c / a, 0.0f, 1.0f);
            } else if (t > 1) {
                t = 1;
                s = std::clamp((b - c) / a, 0.0f, 1.0f);
            }
        }
    }
    c1 = p1 + d1 * s;
    c2 = p2 + d2 * t;
}

// A point inside the box comes back as itself, up to rounding; roundBox tells from that zero
// distance that it is inside.
Vec3 closestOnBox(const WorldShape& box, const Vec3& p) {
    Vec3 d = p - box.center;
    Vec3 q = box.center;
    for (int i = 0; i < 3; ++i) {
        float s = std::clamp(glm::dot(d, box.axis[i]), -box.half[i], box.half[i]);
        q += box.axis[i] * s;
    }
    return q;
}

Contact contact(const WorldShape& a, const WorldShape& b) {
    if (a.type == WorldShape::Type::Round && b.type == WorldShape::Type::Round) return roundRound(a, b);
    if (a.type == WorldShape::Type::Round) return roundBox(a, b);
    if (b.type == WorldShape::Type::Round) {
        // roundBox wants the round shape first, so its normal points from a to b here and has to
        // be turned round.
        Contact c = roundBox(b, a);
        c.normal = -c.normal;
        return c;
    }
    return boxBox(a, b);
}

Contact contactFrom(const WorldShape& a, const WorldShape& b, const Vec3& from, const Vec3& up) {
    Contact c = contact(a, b);
    // roundBox gives a depth above the radius only for a point inside the box; outside, the depth
    // is the radius less the distance. Every other pairing keeps the plain contact.
    if (a.type != WorldShape::Type::Round || b.type == WorldShape::Type::Round || c.depth <= a.radius) return c;
    // The centre is inside the box.
    Vec3 now = a.center - b.center, before = from - b.center;
    // The entry axis is the one along which the start lay furthest outside. With half sizes of 1
    // and a start at (3, 1.5, 0) the excesses are 2, 0.5 and -1, so axis 0 is taken. It stays -1
    // if the start was inside on all three.
    int entered = -1;
    float outside = 0;
    for (int i = 0; i < 3; ++i) {
        float o = std::fabs(glm::dot(before, b.axis[i])) - b.half[i];
        if (o > outside) {
            outside = o;
            entered = i;
        }
    }
    float best = 1e30f;
    for (int i = 0; i < 3; ++i)
        for (float sign : {1.0f, -1.0f}) {
            Vec3 n = b.axis[i] * sign;
            if (entered >= 0) {
                // Leaves just one face: the one on the side where the centre started.
                if (i != entered || glm::dot(before, n) <= 0) continue;
            } else if (glm::dot(n, up) < -0.5f) {
                continue;
            }
            // Can be more than the half size. In a plate of half thickness 0.1, a centre that came
            // from above and is now at -0.05 has 0.15 to go back up, though the lower face is
            // nearer.
            float pen = b.half[i] - glm::dot(now, n);
            if (pen < best) {
                best = pen;
                c.normal = n;
                c.depth = pen + a.radius;
            }
        }
    return c;
}

bool overlaps(const WorldShape& a, const WorldShape& b) {
    if (a.empty || b.empty) return false;
    // The bounds settle most distant pairs cheaply before the full test. Shapes that merely touch
    // do not count as overlapping, since the depth must be above 0.
    for (int i = 0; i < 3; ++i)
        if (a.aabbMin[i] > b.aabbMax[i] || b.aabbMin[i] > a.aabbMax[i]) return false;
    return contact(a, b).depth > 0;
}

namespace {
// `d` must be of unit length, which drops the leading factor from the quadratic. A ray starting
// outside and heading away is refused early; one starting inside gets t = 0.
bool raySphere(const Vec3& o, const Vec3& d, const Vec3& c, float r, float& t) {
    Vec3 m = o - c;
    float b = glm::dot(m, d);
    float cc = glm::dot(m, m) - r * r;
    if (cc > 0 && b > 0) return false;
    float disc = b * b - cc;
    if (disc < 0) return false;
    t = std::max(0.0f, -b - std::sqrt(disc));
    return true;
}

// Tests the curved side only; rayShape adds a sphere at each end for the caps.
bool rayCylinder(const Vec3& o, const Vec3& d, const Vec3& a, const Vec3& b, float r, float& t) {
    Vec3 axis = b - a;
    float len = glm::length(axis);
    if (len <= kEps) return false;
    Vec3 u = axis / len;
    Vec3 m = o - a;
    // Taking out the parts along the axis leaves a flat problem of a ray against a circle.
    Vec3 dp = d - u * glm::dot(d, u);
    Vec3 mp = m - u * glm::dot(m, u);
    float A = glm::dot(dp, dp), B = 2 * glm::dot(dp, mp), C = glm::dot(mp, mp) - r * r;
    // A ray along the axis never crosses the side, so only the end spheres can be hit.
    if (A <= kEps) return false;
    float disc = B * B - 4 * A * C;
    if (disc < 0) return false;
    float s = (-B - std::sqrt(disc)) / (2 * A);
    if (s < 0) {
        if (C > 0) return false;
        s = 0;  // starts inside the cylinder
    }
    float along = glm::dot(m + d * s, u);
    if (along < 0 || along > len) return false;
    t = s;
    return true;
}
} // namespace

bool rayShape(const Vec3& o, const Vec3& d, const WorldShape& s, float maxDist, float& t, Vec3& normal) {
    if (s.empty) return false;
    if (s.type == WorldShape::Type::Round) {
        float best = 1e30f, x;
        if (raySphere(o, d, s.a, s.radius, x)) best = std::min(best, x);
        if (s.b != s.a) {
            if (raySphere(o, d, s.b, s.radius, x)) best = std::min(best, x);
            if (rayCylinder(o, d, s.a, s.b, s.radius, x)) best = std::min(best, x);
        }
        // `best` is still 1e30 if nothing was hit, which counts as a miss for any smaller maxDist.
        // `t` and `normal` are written on a hit only.
        if (best > maxDist) return false;
        t = best;
        Vec3 p = o + d * t;
        Vec3 c = s.a + (s.b - s.a) * closestOnSegment(s.a, s.b, p);
        Vec3 n = p - c;
        float l = glm::length(n);
        normal = l > kEps ? n / l : -d;
        return true;
    }
    // Slabs in the box's own axes.
    Vec3 rel = o - s.center;
    float tmin = 0, tmax = maxDist;
    // Stays in use when the ray starts inside the box: the hit is then at distance 0 with the
    // normal facing back along the ray.
    Vec3 nmin = -d;
    for (int i = 0; i < 3; ++i) {
        float e = glm::dot(rel, s.axis[i]);
        float f = glm::dot(d, s.axis[i]);
        // A ray parallel to this pair of faces misses if it starts outside them; otherwise they
        // set no limit.
        if (std::fabs(f) < kEps) {
            if (e < -s.half[i] || e > s.half[i]) return false;
            continue;
        }
        // Entry and exit distances for this pair of faces. From -5 towards a half size of 1 they
        // are 4 and 6. Coming from +5 they come out as 6 and 4, so they are swapped and the entry
        // face is the positive one.
        float t1 = (-s.half[i] - e) / f, t2 = (s.half[i] - e) / f;
        Vec3 n1 = -s.axis[i];
        if (t1 > t2) {
            std::swap(t1, t2);
            n1 = s.axis[i];
        }
        if (t1 > tmin) {
            tmin = t1;
            nmin = n1;
        }
        tmax = std::min(tmax, t2);
        // Fails once the ray leaves one pair of faces before entering another, and also if the box
        // begins beyond maxDist, where tmax started.
        if (tmin > tmax) return false;
    }
    t = tmin;
    normal = nmin;
    return true;
}

// The Möller-Trumbore test: u and v place the hit within the triangle, and the plane itself is
// never computed. Both faces count, as the sign of `det` is not looked at.
bool rayTriangle(const Vec3& o, const Vec3& d, const Vec3& v0, const Vec3& v1, const Vec3& v2, float& t) {
    Vec3 e1 = v1 - v0, e2 = v2 - v0;
    Vec3 p = glm::cross(d, e2);
    float det = glm::dot(e1, p);
    // The ray runs parallel to the triangle's plane, or the triangle has no area.
    if (std::fabs(det) < 1e-12f) return false;
    float inv = 1.0f / det;
    Vec3 s = o - v0;
    float u = glm::dot(s, p) * inv;
    if (u < 0 || u > 1) return false;
    Vec3 q = glm::cross(s, e1);
    float v = glm::dot(d, q) * inv;
    if (v < 0 || u + v > 1) return false;
    float x = glm::dot(e2, q) * inv;
    if (x < 0) return false;
    t = x;
    return true;
}

} // namespace engine::physics
