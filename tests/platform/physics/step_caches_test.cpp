// What the physics step reuses or reorders must not change a bit of its results: the broad
// phase's pairs and their order whatever axis it sweeps, a collider's world shape reused
// from an earlier step against one built afresh after any sequence of changes, the step's
// kept lists of colliders and bodies against lists gathered anew, and a resting body's
// remembered contact once what it rests on changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/physics/PhysicsSystem.h"
#include "platform/physics/broad_phase.h"

using namespace engine;

namespace {

// The pairs an x sweep gives, found the slow way: every pair tested, in x order.
std::vector<std::pair<int, int>> referencePairs(const std::vector<physics::SweepBox>& boxes, float margin) {
    std::vector<int> order(boxes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        if (boxes[a].lo.x != boxes[b].lo.x) return boxes[a].lo.x < boxes[b].lo.x;
        return a < b;
    });
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size(); ++j) {
            const physics::SweepBox& A = boxes[order[i]];
            const physics::SweepBox& B = boxes[order[j]];
            if (A.empty || B.empty) continue;
            bool apart = false;
            for (int k = 0; k < 3; ++k)
                apart = apart || B.lo[k] > A.hi[k] + margin || A.lo[k] > B.hi[k] + margin;
            if (apart || (A.body && A.body == B.body)) continue;
            if ((A.layerMask & B.layerBit) == 0 || (B.layerMask & A.layerBit) == 0) continue;
            out.emplace_back(order[i], order[j]);
        }
    return out;
}

// Boxes on a coarse grid, so many share lower bounds (ties), some long along one axis like a
// track, a few empty, on a few layers and bodies.
std::vector<physics::SweepBox> randomBoxes(RandomGenerator& g, int n, const int (&bodies)[3]) {
    std::vector<physics::SweepBox> out;
    for (int i = 0; i < n; ++i) {
        physics::SweepBox b;
        b.lo = Vec3(g.range(0, 20), g.range(0, 6), g.range(0, 60)) * 0.25f;
        Vec3 size(g.range(1, 4) * 0.2f, g.range(1, 4) * 0.2f, g.range(1, 4) * 0.2f);
        if (g.range(0, 8) == 0) size[g.range(0, 3)] = 12;
        b.hi = b.lo + size;
        b.layerBit = 1 << g.range(0, 3);
        b.layerMask = g.range(0, 4) == 0 ? 0b011 : -1;
        int body = g.range(0, 6);
        b.body = body < 3 ? &bodies[body] : nullptr;
        b.empty = g.range(0, 15) == 0;
        out.push_back(b);
    }
    return out;
}

TEST(BroadPhase, EveryAxisGivesTheXSweepsPairsInItsOrder) {
    RandomGenerator g(7);
    physics::BroadPhase broad;
    const int bodies[3] = {};
    for (int round = 0; round < 40; ++round) {
        std::vector<physics::SweepBox> boxes = randomBoxes(g, g.range(0, 120), bodies);
        const auto want = referencePairs(boxes, 0.05f);
        for (int axis : {0, 1, 2, -1}) EXPECT_EQ(broad.findPairs(boxes, 0.05f, axis), want) << "round " << round << " axis " << axis;
    }
    // The same boxes drifting from call to call, as bodies do between steps: the order kept
    // from the last call is reused and must still come out right.
    std::vector<physics::SweepBox> boxes = randomBoxes(g, 90, bodies);
    for (int step = 0; step < 60; ++step) {
        for (physics::SweepBox& b : boxes) {
            Vec3 d(g.range(-0.3f, 0.3f), g.range(-0.3f, 0.3f), g.range(-0.3f, 0.3f));
            if (g.range(0, 4) == 0) d = Vec3(0);
            b.lo += d;
            b.hi += d;
        }
        EXPECT_EQ(broad.findPairs(boxes, 0.05f, step % 3), referencePairs(boxes, 0.05f)) << "step " << step;
        EXPECT_EQ(broad.findPairs(boxes, 0.05f), referencePairs(boxes, 0.05f)) << "step " << step;
    }
}

bool sameBits(const WorldShape& a, const WorldShape& b) {
    auto eq = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return a.type == b.type && a.empty == b.empty && eq(a.a, b.a) && eq(a.b, b.b) && eq(a.radius, b.radius) &&
           eq(a.center, b.center) && eq(a.axis, b.axis) && eq(a.half, b.half) && eq(a.aabbMin, b.aabbMin) &&
           eq(a.aabbMax, b.aabbMax);
}

// Static and kinematic colliders (nothing pushes them, so after a step each one's shape is
// exactly what it was built as) under a seeded run of the changes a shape depends on.
TEST(PhysicsShapeReuse, ReusedShapesEqualFreshOnesAfterAnySequenceOfChanges) {
    registerPhysicsTypes();
    World w;
    PhysicsSystem physics;
    w.addSystem(&physics);
    RandomGenerator g(3);
    SceneObject& root = w.createObject("root");
    SceneObject& mid = w.createObject("mid");
    mid.transform().setParent(&root.transform());
    std::vector<SceneObject*> holders = {&root, &mid};
    auto meshA = std::make_shared<Mesh>(), meshB = std::make_shared<Mesh>();
    meshA->vertices = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    meshB->vertices = {{-1, 0, -1}, {1, 2, 0.5f}};
    std::vector<Collider*> colliders;
    for (int i = 0; i < 12; ++i) {
        SceneObject& o = w.createObject("c");
        o.transform().setParent(&holders[i % 2]->transform(), false);
        o.transform().setLocalPosition({i * 0.7f, 0, 0});
        if (i % 3 == 0) o.addComponent<PhysicsBody>().isKinematic = true;
        switch (i % 4) {
        case 0: colliders.push_back(&o.addComponent<SphereVolume>()); break;
        case 1: colliders.push_back(&o.addComponent<BoxVolume>()); break;
        case 2: colliders.push_back(&o.addComponent<CapsuleVolume>()); break;
        default: colliders.push_back(&o.addComponent<MeshVolume>()); static_cast<MeshVolume*>(colliders.back())->sharedMesh = meshA;
        }
        holders.push_back(&o);
    }
    auto someVec = [&] { return Vec3(g.range(-2.0f, 2.0f), g.range(-2.0f, 2.0f), g.range(-2.0f, 2.0f)); };
    for (int change = 0; change < 400; ++change) {
        SceneObject& o = *holders[g.range(0, static_cast<int>(holders.size()))];
        Collider* c = colliders[g.range(0, static_cast<int>(colliders.size()))];
        switch (g.range(0, 10)) {
        case 0: o.transform().setLocalPosition(someVec()); break;
        case 1: o.transform().setLocalEulerAngles(someVec() * 90.0f); break;
        case 2: o.transform().setLocalScale(someVec()); break;
        case 3: c->center = someVec(); break;
        case 4:
            if (auto* s = dynamic_cast<SphereVolume*>(c)) s->radius = g.range(0.1f, 2.0f);
            if (auto* b = dynamic_cast<BoxVolume*>(c)) b->size = someVec();
            break;
        case 5:
            if (auto* k = dynamic_cast<CapsuleVolume*>(c)) {
                k->height = g.range(0.5f, 4.0f);
                k->direction = g.range(0, 3);
                k->radius = g.range(0.1f, 1.0f);
            }
            break;
        case 6:
            if (auto* m = dynamic_cast<MeshVolume*>(c)) m->sharedMesh = g.range(0, 2) ? meshA : meshB;
            break;
        case 7: {
            // Changed in place, as a deformed mesh is.
            Mesh& m = g.range(0, 2) ? *meshA : *meshB;
            m.vertices[1] = someVec();
            m.markChanged();
            break;
        }
        case 8: {
            // Moved under another parent (never under itself or below).
            SceneObject& p = *holders[g.range(0, 2)];
            if (&p != &o && !p.transform().isChildOf(&o.transform())) o.transform().setParent(&p.transform(), g.range(0, 2) == 0);
            break;
        }
        default: break;  // nothing changed: the step reuses everything
        }
        w.step(0.02f);
        for (Collider* col : colliders) {
            WorldShape fresh;
            col->buildShape(fresh);
            ASSERT_TRUE(sameBits(col->shape(), fresh)) << "change " << change << ", collider " << col->physicsSerial();
        }
    }
    w.removeSystem(&physics);
}

// A sleeping drop remembers its contact with the ground; any change of the ground it rests on
// (moved, turned, made thinner) must be seen, so the drop wakes and falls instead of hanging
// where the ground was. Resting on two grounds, it stays while the other one still holds it.
TEST(PhysicsContactMemo, ARestingBodyNoticesItsSupportChanging) {
    registerPhysicsTypes();
    struct Case {
        const char* what;
        bool secondGround;  // another ground just like the first, which the change leaves alone
        void (*change)(SceneObject& ground, BoxVolume& box);
        float fallsBy;  // at least; 0: stays where it rests
    };
    auto down = [](SceneObject& g, BoxVolume&) { g.transform().setPosition({0, -1, 0}); };
    const Case cases[] = {
        {"moved down", false, down, 0.1f},
        // Still close enough to be paired with the drop, too far to hold it up.
        {"moved down a little", false, [](SceneObject& g, BoxVolume&) { g.transform().setPosition({0, -0.04f, 0}); }, 0.03f},
        {"moved away", false, [](SceneObject& g, BoxVolume&) { g.transform().setPosition({20, 0, 0}); }, 0.1f},
        {"turned on end", false, [](SceneObject& g, BoxVolume&) { g.transform().setEulerAngles({0, 0, 90}); }, 0.05f},
        {"made thinner", false, [](SceneObject&, BoxVolume& b) { b.size = {10, 0.9f, 10}; }, 0.03f},
        {"one of two moved down", true, down, 0},
    };
    for (const Case& c : cases) {
        World w;
        PhysicsSystem physics;
        w.addSystem(&physics);
        SceneObject& ground = w.createObject("ground");
        BoxVolume& box = ground.addComponent<BoxVolume>();
        box.size = {10, 1, 10};  // top at y = 0.5
        if (c.secondGround) w.createObject("other").addComponent<BoxVolume>().size = {10, 1, 10};
        SceneObject& drop = w.createObject("drop");
        drop.transform().setPosition({0, 1, 0});
        auto& body = drop.addComponent<PhysicsBody>();
        drop.addComponent<SphereVolume>().radius = 0.25f;
        for (int f = 0; f < 200 && !body.isSleeping(); ++f) w.step(0.02f);
        ASSERT_TRUE(body.isSleeping()) << c.what;
        for (int f = 0; f < 5; ++f) w.step(0.02f);  // asleep on the remembered contact
        const Vec3 rest = drop.transform().position();
        c.change(ground, box);
        for (int f = 0; f < 10; ++f) w.step(0.02f);
        EXPECT_EQ(body.isSleeping(), c.fallsBy == 0) << c.what;
        if (c.fallsBy > 0) {
            EXPECT_LT(drop.transform().position().y, rest.y - c.fallsBy) << c.what;
        } else {
            EXPECT_EQ(drop.transform().position(), rest) << c.what;
        }
        w.removeSystem(&physics);
    }
}

// Two worlds built and changed alike: one stepped by the same system throughout (which keeps
// its lists of colliders and bodies while the world's versions say nothing changed), the other
// by a new system every step (which gathers them anew). Bodies switched on and off, made
// kinematic, moved under other parents, deactivated, destroyed and added must leave both
// worlds bit for bit alike.
TEST(PhysicsStepLists, KeptListsGiveWhatFreshOnesGive) {
    registerPhysicsTypes();
    struct Scene {
        World w;
        std::vector<SceneObject*> objects;
        void add(Vec3 at, bool body) {
            SceneObject& o = w.createObject("o");
            o.transform().setPosition(at);
            if (body) o.addComponent<PhysicsBody>();
            o.addComponent<SphereVolume>().radius = 0.3f;
            objects.push_back(&o);
        }
    };
    Scene kept, fresh;
    PhysicsSystem keptPhysics;
    kept.w.addSystem(&keptPhysics);
    for (Scene* s : {&kept, &fresh}) {
        s->w.createObject("ground").addComponent<BoxVolume>().size = {20, 1, 20};
        for (int i = 0; i < 12; ++i) s->add({(i % 4) * 0.5f - 1, 1 + (i / 4) * 0.7f, 0}, i % 5 != 0);
    }
    RandomGenerator g(5);
    for (int step = 0; step < 300; ++step) {
        const int kind = g.range(0, 12);
        const int at = g.range(0, static_cast<int>(kept.objects.size()));
        const int to = g.range(0, static_cast<int>(kept.objects.size()));
        const float x = g.range(-1.0f, 1.0f);
        for (Scene* s : {&kept, &fresh}) {
            SceneObject& o = *s->objects[at];
            PhysicsBody* b = o.getComponent<PhysicsBody>();
            switch (kind) {
            case 0: if (b) b->setEnabled(!b->enabled()); break;
            case 1: if (b) b->isKinematic = !b->isKinematic; break;
            case 2: o.getComponent<SphereVolume>()->setEnabled(!o.getComponent<SphereVolume>()->enabled()); break;
            case 3: o.setActive(!o.ownActive()); break;
            case 4: {
                SceneObject& p = *s->objects[to];
                if (&p != &o && !p.transform().isChildOf(&o.transform())) o.transform().setParent(&p.transform());
                break;
            }
            case 5: o.transform().setParent(nullptr); break;
            case 6: if (b) s->w.destroy(*b); break;
            case 7: s->add({x, 2, 0}, true); break;
            default: break;  // most steps change nothing
            }
        }
        kept.w.step(0.02f);
        PhysicsSystem once;
        fresh.w.addSystem(&once);
        fresh.w.step(0.02f);
        fresh.w.removeSystem(&once);
        ASSERT_EQ(kept.objects.size(), fresh.objects.size());
        for (size_t i = 0; i < kept.objects.size(); ++i) {
            const Vec3 a = kept.objects[i]->transform().position(), b = fresh.objects[i]->transform().position();
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "step " << step << ", object " << i;
        }
    }
    kept.w.removeSystem(&keptPhysics);
}

} // namespace
