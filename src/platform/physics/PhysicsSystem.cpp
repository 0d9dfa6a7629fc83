/*
 * Advances the rigid bodies by one fixed step, reports trigger overlaps and answers ray casts. A
 * step runs gather, integrate, solveContacts and updateTriggers in that order, each using what the
 * one before left: the entry and body lists, then the moved transforms, then the refreshed shapes
 * and the candidate pairs. Contacts are solved one pair after another, so a pair sees the
 * positions and velocities left by earlier pairs, and pair order affects the result. The open
 * trigger pairs outlive the step and are also closed through colliderGone, which may run inside a
 * callback. Ray casts build their own shapes and leave the step's state alone.
 */
#include "platform/physics/PhysicsSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/core/frame_profile.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/physics/geometry.h"
#include "platform/core/portable_math.h"

namespace engine {

namespace {
// Keep this larger than kSupportMargin: a support 0.015 away must still come out of the broad
// phase as a candidate, or its sleeping body would lose support and wake.
constexpr float kSweepMargin = 0.05f;    // broad-phase slack, also finds near supports
constexpr float kSupportMargin = 0.02f;  // a contact this close still holds a sleeping body
// A depth of 0.005 is corrected by 0.004, so the shapes still overlap slightly and the contact
// does not flicker on and off.
constexpr float kSlop = 0.001f;          // penetration left in place, keeps contacts steady

SurfaceMaterial mix(const SurfaceMaterial& a, const SurfaceMaterial& b) {
    return {(a.restitution + b.restitution) * 0.5f, (a.friction + b.friction) * 0.5f};
}

// Bounding sphere of a shape, used for pushes between two dynamic bodies.
void boundingSphere(const WorldShape& s, Vec3& c, float& r) {
    // A capsule with a segment of length 1 and radius 0.5 gets a sphere of radius 1 around the
    // segment's midpoint; for a sphere a equals b and the radius is unchanged.
    if (s.type == WorldShape::Type::Round) {
        c = (s.a + s.b) * 0.5f;
        r = s.radius + glm::length(s.b - s.a) * 0.5f;
    } else {
        c = s.center;
        r = glm::length(s.half);
    }
}
} // namespace

void PhysicsSystem::gather(World& world) {
    // Which colliders and bodies take part, and each collider's body, change only when a
    // component comes or goes, is switched on or off or its destroy is asked for, an object
    // turns active or inactive, or an object gets another parent.
    const unsigned long long serial = world.serial(), activity = world.activityVersion(),
                             hierarchy = world.hierarchyVersion();
    // The cached pointers are reused only while all three versions match. isKinematic is a plain
    // field that moves none of them, so the dynamic flag is worked out again even on this short
    // path.
    if (serial == gathered_.world && activity == gathered_.activity && hierarchy == gathered_.hierarchy) {
        for (Entry& e : entries_) e.dynamic = e.body && !e.body->isKinematic;
        return;
    }
    gathered_ = {serial, activity, hierarchy};
    entries_.clear();
    bodies_.clear();
    // Bodies are listed before colliders because each entry's bodyIx is taken from the stepIndex_
    // assigned here.
    for (PhysicsBody* b : world.componentsOf<PhysicsBody>())
        if (b->isLive()) {
            b->stepIndex_ = bodies_.size();
            bodies_.push_back(b);
        }
    for (Collider* col : world.componentsOf<Collider>()) {
        if (!col->isLive()) continue;
        PhysicsBody* b = col->attachedPhysicsBody();
        if (b && !b->isLive()) b = nullptr;
        // A stepIndex_ may be left over from an earlier list, so it counts only if that slot
        // really holds this body. Otherwise the index becomes bodies_.size(), which fits the spare
        // last slot of supported_.
        size_t bi = b && b->stepIndex_ < bodies_.size() && bodies_[b->stepIndex_] == b ? b->stepIndex_ : bodies_.size();
        entries_.push_back({col, b, b && !b->isKinematic, bi});
    }
}

// Updates velocity first and then moves by the new velocity. From rest with gravity -9.81 and dt
// 0.02, velocity becomes -0.1962 and the body drops 0.003924 in the same step.
void PhysicsSystem::integrate(float dt) {
    stepStart_.resize(bodies_.size());
    // Recorded before anything moves; solveContacts subtracts the travel since then to find where
    // a shape came from.
    for (size_t i = 0; i < bodies_.size(); ++i) stepStart_[i] = bodies_[i]->transform().position();
    for (PhysicsBody* b : bodies_) {
        Transform& t = b->transform();
        if (b->isKinematic) {
            if (b->hasMove_) {
                // Must be read before setPosition, while the old position is still there. Contacts
                // later use this velocity as the speed of the surface, so a moving kinematic body
                // can carry or knock a dynamic one.
                b->velocity = (b->movePos_ - t.position()) / dt;
                t.setPosition(b->movePos_);
                b->hasMove_ = false;
            }
            if (b->hasTurn_) {
                t.setRotation(b->moveRot_);
                b->hasTurn_ = false;
            }
            // Forces are dropped rather than saved up, so they do not all act at once if the body
            // later becomes dynamic.
            b->force_ = b->torque_ = Vec3(0);
            continue;
        }
        if (b->sleeping_) {
            // The velocities are public fields that can be written without a call to wakeUp, so a
            // sleeping body is checked here for any nonzero motion or force.
            if (b->velocity == Vec3(0) && b->angularVelocity == Vec3(0) && b->force_ == Vec3(0) &&
                b->torque_ == Vec3(0))
                continue;
            b->wakeUp();
        }
        Vec3 acc = b->force_;
        if (b->useGravity) acc += gravity;
        b->velocity += acc * dt;
        // Dividing keeps the factor between 0 and 1 however strong the drag: with drag 100 and dt
        // 0.02 it is 1/3, where 1 - drag * dt would give -1 and reverse the motion. Negative drag
        // counts as none.
        b->velocity *= 1.0f / (1.0f + std::max(b->drag, 0.0f) * dt);
        b->angularVelocity += b->torque_ * dt;
        b->force_ = b->torque_ = Vec3(0);
        // Comes after the torque is added and before the rotation is applied, so a frozen axis
        // gets no turn from this step's torque.
        if (b->freezeRotationX) b->angularVelocity.x = 0;
        if (b->freezeRotationY) b->angularVelocity.y = 0;
        if (b->freezeRotationZ) b->angularVelocity.z = 0;
        b->angularVelocity *= 1.0f / (1.0f + std::max(b->angularDrag, 0.0f) * dt);

        t.setPosition(t.position() + b->velocity * dt);
        float w = glm::length(b->angularVelocity);
        // Below this speed there is no usable axis to divide out. The turn is multiplied on the
        // left because angularVelocity is in world axes, and normalising stops rounding errors
        // from building up in the rotation.
        if (w > 1e-9f) {
            Quat turn = pm::angleAxis(w * dt, b->angularVelocity / w);
            t.setRotation(glm::normalize(turn * t.rotation()));
        }
    }
}

// Only the latest partner is remembered, so a collider tested against two others in turn computes
// both each time. A hit restores just the normal and depth; a caller needing more from the contact
// must extend the memo.
physics::Contact PhysicsSystem::contactOf(Collider& moving, const Collider& other, const Vec3& from, const Vec3& up) {
    Collider::ContactMemo& m = moving.contactMemo_;
    if (m.other == other.serial_ && m.ownStamp == moving.shapeStamp_ && m.otherStamp == other.shapeStamp_ &&
        sameBits(m.from, from) && sameBits(m.up, up)) {
        physics::Contact ct;
        ct.normal = m.normal;
        ct.depth = m.depth;
        return ct;
    }
    const physics::Contact ct = physics::contactFrom(moving.shape_, other.shape_, from, up);
    // Stored with the stamps from before any push. translateShape then advances the stamp, so the
    // memo serves contacts that moved nothing, such as those of a sleeping body.
    m = {other.serial_, moving.shapeStamp_, other.shapeStamp_, from, up, ct.normal, ct.depth};
    return ct;
}

void PhysicsSystem::solveContacts(float dt) {
    (void)dt;
    const size_t n = entries_.size();
    // Has to follow integrate, since the bounds, the contacts and the trigger tests all read
    // shape_.
    for (Entry& e : entries_) e.c->refreshShape();

    // Bounds for the broad phase, which decides the order contacts are solved in.
    sweepBoxes_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Entry& e = entries_[i];
        const WorldShape& s = e.c->shape_;
        sweepBoxes_[i] = {s.aabbMin, s.aabbMax, Collider::layerBit(e.c->layer), e.c->layerMask, e.body, s.empty};
    }

    Vec3 up = glm::length(gravity) > 1e-6f ? -glm::normalize(gravity) : Vec3(0, 1, 0);
    // Bodies met that are not simulated this step (none in a sound world) get no support.
    supported_.assign(bodies_.size() + 1, 0);
    // A body that nothing pulls down needs nothing beneath it, so it counts as supported and may
    // fall asleep in mid-air.
    for (size_t i = 0; i < bodies_.size(); ++i)
        if (!bodies_[i]->useGravity || glm::length(gravity) <= 1e-6f) supported_[i] = 1;

    // Candidates in the broad phase's order; triggers reuse them after the contacts.
    candidates_ = broadPhase_.findPairs(sweepBoxes_, kSweepMargin);

    for (auto [i, j] : candidates_) {
        Entry* A = &entries_[i];
        Entry* B = &entries_[j];
        if (A->c->isTrigger || B->c->isTrigger) continue;
        if (!A->dynamic && !B->dynamic) continue;
        bool bothDynamic = A->dynamic && B->dynamic;
        if (bothDynamic) {
            bool sa = A->body->sleeping_, sb = B->body->sleeping_;
            if (sa && sb) continue;
            Vec3 ca, cb;
            float ra, rb;
            boundingSphere(A->c->shape_, ca, ra);
            boundingSphere(B->c->shape_, cb, rb);
            Vec3 d = ca - cb;
            float dist = glm::length(d);
            float depth = ra + rb - dist;
            // The normal points from B to A. When the centres coincide there is no direction to
            // take, so A is pushed up and B down.
            Vec3 nrm = dist > 1e-6f ? d / dist : up;
            Vec3 rel = A->body->velocity - B->body->velocity;
            float vn = glm::dot(rel, nrm);
            // Tested before the depth check so that a gap of up to 0.02 still supports. A dot
            // product above 0.5 means the normal lies within 60 degrees of up, so walls do not
            // count.
            if (depth > -kSupportMargin) {
                if (glm::dot(nrm, up) > 0.5f) supported_[A->bodyIx] = 1;
                if (glm::dot(-nrm, up) > 0.5f) supported_[B->bodyIx] = 1;
            }
            if (depth <= 0) continue;
            // A sleeping body is ground to a gentle neighbour; a hard hit wakes it.
            if ((sa || sb) && -vn > bounceThreshold) {
                A->body->wakeUp();
                B->body->wakeUp();
                sa = sb = false;
            }
            float ma = std::max(A->body->mass, 1e-6f), mb = std::max(B->body->mass, 1e-6f);
            // The lighter body gives way more: with masses 1 and 3, A takes 0.75 of the push and B
            // 0.25. A sleeping body does not move, and the other takes the whole push.
            float wa = sb ? 1.0f : sa ? 0.0f : mb / (ma + mb);
            float wb = 1.0f - wa;
            float push = std::max(depth - kSlop, 0.0f);
            if (wa > 0) {
                A->body->transform().setPosition(A->body->transform().position() + nrm * (push * wa));
                // The shape moves along with the transform, so later pairs with this collider are
                // tested at the corrected place.
                A->c->translateShape(nrm * (push * wa));
            }
            if (wb > 0) {
                B->body->transform().setPosition(B->body->transform().position() - nrm * (push * wb));
                B->c->translateShape(-nrm * (push * wb));
            }
            if (vn < 0) {
                SurfaceMaterial m = mix(A->c->material, B->c->material);
                float e = -vn < bounceThreshold ? 0.0f : m.restitution;
                // A sleeping body gets inverse mass 0 and so keeps its zero velocity; any change
                // would wake it in the next integrate.
                float ia = sa ? 0.0f : 1.0f / ma, ib = sb ? 0.0f : 1.0f / mb;
                if (ia + ib > 0) {
                    // With masses 1 and 1, vn = -2 and e = 0.5, j is 1.5: each body changes by 1.5
                    // and they part at 1, half the approach speed.
                    float j = -(1 + e) * vn / (ia + ib);
                    A->body->velocity += nrm * (j * ia);
                    B->body->velocity -= nrm * (j * ib);
                }
            }
            continue;
        }
        // One dynamic body against a static or kinematic collider: push the dynamic one out.
        if (!A->dynamic) std::swap(A, B);
        PhysicsBody* body = A->body;
        size_t bi = A->bodyIx;
        // A sleeping body only asks whether something still holds it up; once one contact
        // does, the others cannot change anything.
        if (body->sleeping_ && supported_[bi]) continue;
        // Where the shape's centre was when the step began, so it leaves the other collider
        // the way it came in.
        Vec3 from = A->c->shape_.center;
        // The travel includes pushes from earlier pairs in this pass, not only the integrated
        // motion. An index without a recorded start leaves `from` at the current centre.
        if (bi < stepStart_.size()) from -= body->transform().position() - stepStart_[bi];
        const physics::Contact ct = contactOf(*A->c, *B->c, from, up);
        if (ct.depth > -kSupportMargin && glm::dot(ct.normal, up) > 0.5f) supported_[bi] = 1;
        // A sleeping body takes part only to find its support; it is neither pushed nor slowed.
        if (ct.depth <= 0 || body->sleeping_) continue;
        float push = std::max(ct.depth - kSlop, 0.0f);
        body->transform().setPosition(body->transform().position() + ct.normal * push);
        A->c->translateShape(ct.normal * push);
        Vec3 relV = body->velocity - (B->body ? B->body->velocity : Vec3(0));
        float vn = glm::dot(relV, ct.normal);
        if (vn >= 0) continue;
        SurfaceMaterial m = mix(A->c->material, B->c->material);
        float e = -vn < bounceThreshold ? 0.0f : m.restitution;
        // With vn = -3 and e = 0.5 the change is 4.5, so the body leaves at 1.5 relative to the
        // surface.
        float dvn = -(1 + e) * vn;
        body->velocity += ct.normal * dvn;
        // Coulomb friction on the sliding part, bounded by the normal change.
        Vec3 vt = relV - ct.normal * vn;
        float vtLen = glm::length(vt);
        if (vtLen > 1e-9f) {
            // With friction 0.6 and a normal change of 3, at most 1.8 of sliding speed is removed:
            // a slide of 1 stops dead, one of 5 drops to 3.2. Capping at vtLen keeps friction from
            // reversing the slide.
            float drop = std::min(vtLen, std::max(m.friction, 0.0f) * dvn);
            body->velocity -= vt * (drop / vtLen);
            // Rolling resistance: spinning drops slow down on contact as they slide less.
            body->angularVelocity *= 1.0f / (1.0f + std::max(m.friction, 0.0f) * 0.1f);
        }
    }

    // Sleep: a supported body that stays slow for a while stops; losing support wakes it.
    for (size_t i = 0; i < bodies_.size(); ++i) {
        PhysicsBody* b = bodies_[i];
        if (b->isKinematic) continue;
        if (b->sleeping_) {
            if (!supported_[i]) b->wakeUp();
            continue;
        }
        // Judged after all pairs are solved, when supported_ and the velocities are final for this
        // step. One fast or unsupported step restarts the count.
        bool slow = glm::length(b->velocity) < sleepSpeed && glm::length(b->angularVelocity) < sleepSpeed;
        if (supported_[i] && slow) {
            if (++b->stillSteps_ >= sleepSteps) b->sleep();
        } else {
            b->stillSteps_ = 0;
        }
    }
}

void PhysicsSystem::deliver(Collider& self, Collider& other, bool enter, const std::weak_ptr<void>& selfLife) {
    if (selfLife.expired()) return;
    // The targets are copied with their life tokens before any callback runs, because a callback
    // may add or destroy components. The token is checked before the pointer is used.
    std::vector<std::pair<Component*, std::weak_ptr<void>>> targets;
    auto collect = [&](SceneObject& o) {
        for (auto& c : o.components()) targets.emplace_back(c.get(), c->lifeToken());
    };
    collect(self.object());
    PhysicsBody* body = self.attachedPhysicsBody();
    // A collider on a child object also informs the components of its body's object; the
    // comparison avoids telling the same object twice.
    if (body && &body->object() != &self.object()) collect(body->object());
    for (auto& [c, life] : targets) {
        if (life.expired() || !c->isLive()) continue;
        if (enter) world_->safeCall(*c, "onTriggerEnter", [&other, comp = c] { comp->onTriggerEnter(other); });
        else world_->safeCall(*c, "onTriggerExit", [&other, comp = c] { comp->onTriggerExit(other); });
    }
}

void PhysicsSystem::updateTriggers() {
    struct Now { PairKey key; Collider* a; Collider* b; };
    std::vector<Now> now;
    for (auto [i, j] : candidates_) {
        const Entry& A = entries_[i];
        const Entry& B = entries_[j];
        if (!A.c->isTrigger && !B.c->isTrigger) continue;
        if (!A.body && !B.body) continue;  // two static colliders never report each other
        if (!physics::overlaps(A.c->shape_, B.c->shape_)) continue;
        Collider* a = A.c;
        Collider* b = B.c;
        // The lower serial goes first, so serials 7 and 3 give the key (3, 7) whichever way the
        // broad phase listed them, and the key matches the one in pairs_.
        if (a->serial_ > b->serial_) std::swap(a, b);
        now.push_back({{a->serial_, b->serial_}, a, b});
    }
    std::sort(now.begin(), now.end(), [](const Now& x, const Now& y) { return x.key < y.key; });

    // Exits first (pairs that no longer overlap), then enters, each in pair order.
    scratchKeys_.clear();
    size_t k = 0;
    // Both sequences are sorted by key, so one forward walk finds the ended pairs. With (1, 2) and
    // (1, 5) open and only (1, 5) overlapping now, (1, 2) is listed as an exit.
    for (auto& [key, pair] : pairs_) {
        while (k < now.size() && now[k].key < key) ++k;
        if (k < now.size() && now[k].key == key) continue;
        scratchKeys_.push_back(key);
    }
    std::vector<PairKey> exits = scratchKeys_;
    for (const PairKey& key : exits) {
        auto it = pairs_.find(key);
        if (it == pairs_.end()) continue;  // already closed by a callback
        // Copied and erased before the callbacks, so a colliderGone call from inside one cannot
        // report this exit again.
        Pair p = it->second;
        pairs_.erase(it);
        if (!p.lifeB.expired()) deliver(*p.a, *p.b, false, p.lifeA);
        if (!p.lifeA.expired()) deliver(*p.b, *p.a, false, p.lifeB);
    }
    for (const Now& x : now) {
        if (pairs_.count(x.key)) continue;
        // A callback earlier in this pass may have switched one side off.
        if (!x.a->isLive() || !x.b->isLive()) continue;
        Pair p{x.a, x.b, x.a->lifeToken(), x.b->lifeToken()};
        // Recorded before the enter callbacks, so if one of them leads to colliderGone, the pair
        // is found there and gets its exit.
        pairs_.emplace(x.key, p);
        deliver(*x.a, *x.b, true, p.lifeA);
        if (!p.lifeB.expired() && !p.lifeA.expired()) deliver(*x.b, *x.a, true, p.lifeB);
    }
}

void PhysicsSystem::colliderGone(Collider& c) {
    // The pairs are taken out of the map first and reported afterwards, since callbacks may change
    // pairs_ while it would still be iterated.
    std::vector<Pair> closing;
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->first.first == c.serial_ || it->first.second == c.serial_) {
            closing.push_back(it->second);
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
    if (!world_) world_ = &c.world();
    for (Pair& p : closing) {
        if (!p.lifeB.expired() && !p.lifeA.expired()) deliver(*p.a, *p.b, false, p.lifeA);
        if (!p.lifeA.expired() && !p.lifeB.expired()) deliver(*p.b, *p.a, false, p.lifeB);
    }
}

void PhysicsSystem::fixedStep(World& world, float dt) {
    ProfileScope profile(FrameProfile::Physics);
    world_ = &world;
    // integrate divides by dt, so a zero or negative step does nothing beyond remembering the
    // world.
    if (dt <= 0) return;
    gather(world);
    integrate(dt);
    solveContacts(dt);
    updateTriggers();
}

bool PhysicsSystem::raycast(World& world, Vec3 origin, Vec3 dir, float maxDist, RayHit& hit) {
    float len = glm::length(dir);
    // Written as a negated comparison so that a NaN distance is refused too.
    if (len <= 1e-12f || !(maxDist >= 0)) return false;
    Vec3 d = dir / len;
    bool found = false;
    float best = maxDist;
    // The world's list of colliders, in a scan's order.
    for (Collider* c : world.componentsOf<Collider>()) {
        if (c->isTrigger || !World::inFrame(*c) || !c->isLive()) continue;
        WorldShape s;
        // Built afresh instead of using shape_, so transforms changed since the last step are
        // seen.
        c->buildShape(s);
        float t;
        Vec3 nrm;
        if (!physics::rayShape(origin, d, s, best, t, nrm)) continue;
        if (auto* mc = componentAs<MeshVolume>(c)) {
            // The bounds were hit; now the triangles, in the mesh's own space.
            const Mesh& m = *mc->sharedMesh;
            const Mat4& toWorld = c->transform().localToWorld();
            Mat4 toLocal = glm::inverse(toWorld);
            Vec3 lo = Vec3(toLocal * Vec4(origin, 1));
            // Left at its transformed length, so lbest is a multiple of ld and not a local
            // distance. The hit point is taken back to world space before it is compared with
            // other colliders.
            Vec3 ld = Vec3(toLocal * Vec4(d, 0));
            bool any = false;
            float lbest = 0;
            Vec3 ln(0);
            size_t vc = m.vertices.size();
            for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
                uint32_t a = m.indices[i], b = m.indices[i + 1], e = m.indices[i + 2];
                if (a >= vc || b >= vc || e >= vc) continue;
                float lt;
                if (!physics::rayTriangle(lo, ld, m.vertices[a], m.vertices[b], m.vertices[e], lt)) continue;
                if (!any || lt < lbest) {
                    any = true;
                    lbest = lt;
                    ln = glm::cross(m.vertices[b] - m.vertices[a], m.vertices[e] - m.vertices[a]);
                }
            }
            if (!any) continue;
            Vec3 wp = Vec3(toWorld * Vec4(lo + ld * lbest, 1));
            t = glm::length(wp - origin);
            // The bounds may be hit within range while the triangle behind them lies farther than
            // the limit or the best hit so far.
            if (t > best) continue;
            // The inverse transpose keeps the normal perpendicular to the surface under uneven
            // scale. A triangle without area has no normal and uses the reversed ray; the result
            // is then turned to face the ray's origin.
            Vec3 wn = glm::transpose(glm::inverse(glm::mat3(toWorld))) * ln;
            float l = glm::length(wn);
            nrm = l > 0 ? wn / l : -d;
            if (glm::dot(nrm, d) > 0) nrm = -nrm;
        }
        // Accepts a first hit at exactly maxDist; on equal distances the collider listed earlier
        // stays.
        if (!found || t < best) {
            found = true;
            best = t;
            hit.collider = c;
            hit.rigidbody = c->attachedPhysicsBody();
            hit.distance = t;
            hit.point = origin + d * t;
            hit.normal = nrm;
        }
    }
    return found;
}

bool PhysicsSystem::raycast(Vec3 origin, Vec3 dir, float maxDist, RayHit& hit) {
    World* w = world_ ? world_ : World::current();
    return w && raycast(*w, origin, dir, maxDist, hit);
}

} // namespace engine
