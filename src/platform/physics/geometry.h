#pragma once
// Closest points, penetration and ray tests between the physics module's world shapes.
// Normals point from `b` towards `a`: moving `a` by normal × depth separates the two.
#include "platform/physics/Collider.h"

namespace engine::physics {

struct Contact {
    Vec3 normal{0, 1, 0};
    float depth = 0;  // > 0: overlapping; <= 0: apart by -depth (where it can be told)
};

// Parameter in [0, 1] of the point of segment ab closest to p.
float closestOnSegment(const Vec3& a, const Vec3& b, const Vec3& p);
// Closest points c1 on p1q1 and c2 on p2q2.
void closestSegments(const Vec3& p1, const Vec3& q1, const Vec3& p2, const Vec3& q2, Vec3& c1, Vec3& c2);
Vec3 closestOnBox(const WorldShape& box, const Vec3& p);

Contact contact(const WorldShape& a, const WorldShape& b);
// contact(a, b) for a moving round shape `a` whose centre was at `from` when the step began.
// When its centre has passed into box `b` it leaves through the face it came in by, not the
// nearest one, so a fast or shoved body cannot pass through a thin box; a centre that was
// already inside leaves through the nearest face that does not point down (against `up`),
// so a body caught inside a mover is lifted out instead of being pressed into the ground.
Contact contactFrom(const WorldShape& a, const WorldShape& b, const Vec3& from, const Vec3& up);
bool overlaps(const WorldShape& a, const WorldShape& b);

// Ray (unit direction) against a shape: distance along the ray and surface normal.
bool rayShape(const Vec3& origin, const Vec3& dir, const WorldShape& s, float maxDist, float& t, Vec3& normal);
bool rayTriangle(const Vec3& origin, const Vec3& dir, const Vec3& v0, const Vec3& v1, const Vec3& v2, float& t);

} // namespace engine::physics
