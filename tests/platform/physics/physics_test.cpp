// Physics: trigger pairs, landing and resting, ray casts, determinism.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/physics/PhysicsSystem.h"

using namespace engine;

namespace {

// Records the trigger callbacks it receives as "<owner>:enter:<other>".
class TriggerLog : public Component {
    ENGINE_REFLECT(TriggerLog)
public:
    // Points to a list owned by the test. It has to be set before the first step, because the
    // callbacks use it without a null check.
    std::vector<std::string>* out = nullptr;
    void onTriggerEnter(Collider& other) override { out->push_back(name() + ":enter:" + other.name()); }
    void onTriggerExit(Collider& other) override { out->push_back(name() + ":exit:" + other.name()); }
};
void TriggerLog::reflect(TypeBuilder<TriggerLog>&) {}

struct PhysicsFixture : ::testing::Test {
    World world;
    PhysicsSystem physics;
    std::vector<std::string> log;

    void SetUp() override {
        registerPhysicsTypes();
        Registry::instance().add<TriggerLog>();
        world.addSystem(&physics);
    }
    // Members are destroyed in reverse order, so physics goes before world. Removing it here keeps
    // the world from holding a pointer to a system that no longer exists.
    void TearDown() override { world.removeSystem(&physics); }

    SceneObject& object(const std::string& name, Vec3 pos) {
        SceneObject& o = world.createObject(name);
        o.transform().setPosition(pos);
        // Each object made here gets its own log component, all writing to one list, so the list
        // also shows the order in which the sides were told.
        o.addComponent<TriggerLog>().out = &log;
        return o;
    }
    // A kinematic body with a sphere, moved by hand.
    SceneObject& mover(Vec3 pos) {
        SceneObject& o = object("mover", pos);
        o.addComponent<PhysicsBody>().isKinematic = true;
        o.addComponent<SphereVolume>().radius = 0.5f;
        return o;
    }
    SceneObject& triggerBox(const std::string& name, Vec3 pos) {
        SceneObject& o = object(name, pos);
        auto& b = o.addComponent<BoxVolume>();
        b.isTrigger = true;
        return o;
    }
    void frame() { world.step(0.02f); }
};

TEST_F(PhysicsFixture, TriggerEnterAndExitOncePerPairOnBothSides) {
    // The sphere has the radius 0.5 and starts five units from the gate, so the first frame must
    // stay silent.
    SceneObject& m = mover({-5, 0, 0});
    triggerBox("gate", {0, 0, 0});
    frame();
    EXPECT_TRUE(log.empty());
    m.transform().setPosition({0.2f, 0, 0});
    for (int i = 0; i < 5; ++i) frame();  // staying inside reports nothing more
    // The exact comparison fixes the order too: the moving side hears first, then the trigger.
    EXPECT_EQ(log, (std::vector<std::string>{"mover:enter:gate", "gate:enter:mover"}));
    log.clear();
    m.transform().setPosition({5, 0, 0});
    frame();
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"mover:exit:gate", "gate:exit:mover"}));
    // A pair that has ended must also be dropped from the system's table, or it would grow with
    // each visit.
    EXPECT_EQ(physics.triggerPairCount(), 0u);
}

TEST_F(PhysicsFixture, ChildColliderReportsToTheBodyObjectToo) {
    SceneObject& body = object("body", {-5, 0, 0});
    body.addComponent<PhysicsBody>().isKinematic = true;
    SceneObject& part = object("part", {0, 0, 0});
    // With false the local position is kept instead of the world one, so the part jumps to its new
    // parent at x = -5 and starts clear of the dirt.
    part.transform().setParent(&body.transform(), false);
    part.addComponent<SphereVolume>();
    triggerBox("dirt", {0, 0, 0});
    frame();
    body.transform().setPosition({0, 0, 0});
    frame();
    // The part and the body above it are both told, but the trigger hears only once, with the
    // collider itself as the other side.
    EXPECT_EQ(log, (std::vector<std::string>{"part:enter:dirt", "body:enter:dirt", "dirt:enter:part"}));
}

// A collider's body is remembered between steps; it must still follow every change that a
// search up the parents would see: bodies added or destroyed (pending or freed), a new
// parent, a disabled body.
TEST_F(PhysicsFixture, TheBodyOfAColliderFollowsItsParentsAndTheirComponents) {
    SceneObject& parent = world.createObject("parent");
    SceneObject& other = world.createObject("other");
    PhysicsBody& otherBody = other.addComponent<PhysicsBody>();
    SceneObject& child = world.createObject("child", &parent.transform());
    Collider& c = child.addComponent<SphereVolume>();
    EXPECT_EQ(c.attachedPhysicsBody(), nullptr);
    PhysicsBody& parentBody = parent.addComponent<PhysicsBody>();
    // No step is run in between: adding a body must change the answer at once, although the
    // earlier result was that there is none.
    EXPECT_EQ(c.attachedPhysicsBody(), &parentBody);
    PhysicsBody& own = child.addComponent<PhysicsBody>();
    EXPECT_EQ(c.attachedPhysicsBody(), &own) << "the nearest body";
    world.destroy(own);
    EXPECT_EQ(c.attachedPhysicsBody(), &parentBody) << "a body whose destroy is pending counts as none";
    // The frame carries out the pending destroy. A remembered pointer to the freed body must not
    // come back afterwards.
    frame();
    EXPECT_EQ(c.attachedPhysicsBody(), &parentBody);
    child.transform().setParent(&other.transform());
    EXPECT_EQ(c.attachedPhysicsBody(), &otherBody) << "a new parent";
    otherBody.setEnabled(false);
    EXPECT_EQ(c.attachedPhysicsBody(), nullptr) << "a disabled body";
    // Switched on again so that the null below can only come from losing the parent.
    otherBody.setEnabled(true);
    child.transform().setParent(nullptr);
    EXPECT_EQ(c.attachedPhysicsBody(), nullptr) << "a root of its own";
}

TEST_F(PhysicsFixture, StaticCollidersNeverTriggerEachOther) {
    // The ground's top is at y = 0.5 and the gate spans 0 to 1, so they do overlap. Nothing is
    // reported because neither side has a body.
    object("ground", {0, 0, 0}).addComponent<BoxVolume>().size = {10, 1, 10};
    triggerBox("gate", {0, 0.5f, 0});
    frame();
    EXPECT_TRUE(log.empty());
}

// Each way of taking a side away closes the pair exactly once, while both sides still exist.
struct GoneCase {
    const char* what;
    // A plain function pointer is enough, since the lambdas in the table capture nothing. The
    // world is passed along for the cases that destroy something.
    void (*take)(World&, SceneObject& mover);
    std::vector<std::string> expected;
};

TEST_F(PhysicsFixture, ExitWhenOneSideGoesAway) {
    const GoneCase cases[] = {
        {"collider disabled", [](World&, SceneObject& m) { m.getComponent<SphereVolume>()->setEnabled(false); },
         {"mover:exit:gate", "gate:exit:mover"}},
        // A deactivated object's own components are off, so only the other side hears of it.
        {"object deactivated", [](World&, SceneObject& m) { m.setActive(false); }, {"gate:exit:mover"}},
        {"object destroyed", [](World& w, SceneObject& m) { w.destroy(m); }, {"gate:exit:mover"}},
        {"collider destroyed", [](World& w, SceneObject& m) { w.destroy(*m.getComponent<SphereVolume>()); },
         {"mover:exit:gate", "gate:exit:mover"}},
    };
    for (const GoneCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own world and system, so an object taken away in one case cannot
        // affect the pairs of the next.
        World w;
        PhysicsSystem p;
        w.addSystem(&p);
        log.clear();
        SceneObject& m = w.createObject("mover");
        m.addComponent<TriggerLog>().out = &log;
        m.addComponent<PhysicsBody>().isKinematic = true;
        m.addComponent<SphereVolume>();
        SceneObject& g = w.createObject("gate");
        g.addComponent<TriggerLog>().out = &log;
        g.addComponent<BoxVolume>().isTrigger = true;
        w.step(0.02f);
        // One enter for each side. Without this pair there would be nothing to close, so the test
        // stops here if it is missing.
        ASSERT_EQ(log.size(), 2u);
        log.clear();
        c.take(w, m);
        // More steps than one, so that a destroy carried out late is covered and a repeated exit
        // would show up.
        for (int i = 0; i < 3; ++i) w.step(0.02f);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(p.triggerPairCount(), 0u);
        // p is declared after w and destroyed before it, so it has to leave the world first.
        w.removeSystem(&p);
    }
}

TEST_F(PhysicsFixture, DisablingTheOtherSideInsideEnterSkipsItsPendingEnter) {
    // The gate switches the second mover's collider off from its first enter callback: the
    // second pair must then never be entered (and so never exited).
    struct Switcher : TriggerLog {
        Collider* victim = nullptr;
        void onTriggerEnter(Collider& other) override {
            // The base class writes the log line first, so the gate's own enter is recorded before
            // it switches the other collider off.
            TriggerLog::onTriggerEnter(other);
            if (victim) victim->setEnabled(false);
        }
    };
    SceneObject& a = mover({0, 0, 0});
    SceneObject& b = mover({0, 0.1f, 0});
    // Both movers start out with the same name. Renaming the second makes a callback that involves
    // it visible in the log.
    b.setName("late");
    SceneObject& g = world.createObject("gate");
    auto& sw = g.addComponent<Switcher>();
    sw.out = &log;
    sw.victim = b.getComponent<SphereVolume>();
    g.addComponent<BoxVolume>().isTrigger = true;
    (void)a;
    frame();
    // The second frame would bring out a stray exit for the pair that was never entered.
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"mover:enter:gate", "gate:enter:mover"}));
}

TEST_F(PhysicsFixture, DroppedSphereLandsOnBoxAndComesToRest) {
    SceneObject& ground = world.createObject("ground");
    ground.addComponent<BoxVolume>().size = {10, 1, 10};  // top at y = 0.5
    SceneObject& drop = world.createObject("drop");
    drop.transform().setPosition({0, 3, 0});
    auto& body = drop.addComponent<PhysicsBody>();
    auto& sphere = drop.addComponent<SphereVolume>();
    sphere.radius = 0.25f;
    sphere.material.restitution = 0.5f;
    body.velocity = {1, 0, 0};  // sliding sideways as well: friction must stop it

    // Starts above the drop height of 3, so the first frame already sets it.
    float lowest = 10;
    int restFrame = -1;
    // Ends at the first frame in which the body sleeps, or after 300 frames of 0.02 s, which is
    // six seconds. restFrame stays -1 if it never sleeps.
    for (int f = 0; f < 300 && restFrame < 0; ++f) {
        frame();
        lowest = std::min(lowest, drop.transform().position().y);
        if (body.isSleeping()) restFrame = f;
    }
    ASSERT_GE(restFrame, 0) << "never came to rest; y = " << drop.transform().position().y;
    EXPECT_LT(restFrame, 200);
    // The box's top at 0.5 plus the radius 0.25 puts the resting centre at 0.75.
    EXPECT_NEAR(drop.transform().position().y, 0.75f, 0.01f);
    EXPECT_GT(lowest, 0.7f);  // never sank into the box
    EXPECT_LT(std::fabs(drop.transform().position().x), 3.0f);
    // Asleep it stays put.
    Vec3 rest = drop.transform().position();
    for (int f = 0; f < 20; ++f) frame();
    // Compared exactly: a sleeping body may not drift even by rounding.
    EXPECT_EQ(drop.transform().position(), rest);
    // Taking the ground away wakes it and it falls.
    ground.setActive(false);
    // Ten frames are 0.2 s, in which a free fall covers about 0.2 units, well over the 0.05 asked
    // for below.
    for (int f = 0; f < 10; ++f) frame();
    EXPECT_LT(drop.transform().position().y, rest.y - 0.05f);
}

// A thin slab, like a track: whatever shoves a body into it, the body ends on top, never under.
TEST_F(PhysicsFixture, ABodyShovedIntoAThinSlabLeavesItUpwards) {
    struct Case {
        const char* what;
        Vec3 start, velocity;
        bool moverAbove;  // a kinematic box around the body presses it down each step
    };
    // In the first case one step of 0.02 s at speed 20 moves the body by 0.4, from 0.25 to about
    // -0.15. The slab reaches from -0.2 to 0, so the nearest face is then the bottom one, and
    // pushing the body out by the shortest way would send it below.
    const Case cases[] = {
        {"falling fast onto it", {0, 0.25f, 0}, {0, -20, 0}, false},  // one step ends below the middle
        {"caught in a mover resting on it", {0, 0.3f, 0}, {0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        World w;
        PhysicsSystem ph;
        w.addSystem(&ph);
        SceneObject& slab = w.createObject("slab");
        slab.transform().setPosition({0, -0.1f, 0});
        slab.addComponent<BoxVolume>().size = {4, 0.2f, 4};  // top at y = 0
        if (c.moverAbove) {
            // A box standing on the slab (y 0..2) with the body inside its lower part.
            SceneObject& m = w.createObject("mover");
            m.transform().setPosition({0, 1, 0});
            m.addComponent<PhysicsBody>().isKinematic = true;
            // Being kinematic, this box does not yield to contacts, so the body alone has to move,
            // pressed between it and the slab.
            m.addComponent<BoxVolume>().size = {1, 2, 1};
        }
        SceneObject& drop = w.createObject("drop");
        drop.transform().setPosition(c.start);
        auto& body = drop.addComponent<PhysicsBody>();
        body.velocity = c.velocity;
        drop.addComponent<SphereVolume>().radius = 0.12f;
        for (int f = 0; f < 60; ++f) w.step(0.02f);
        // Checked after 60 steps, or 1.2 s, by when a body pushed out below would have fallen far
        // away.
        EXPECT_GT(drop.transform().position().y, 0.0f) << c.what;
        w.removeSystem(&ph);
    }
}

TEST_F(PhysicsFixture, RestitutionMakesItBounce) {
    SceneObject& ground = world.createObject("ground");
    ground.addComponent<BoxVolume>().size = {10, 1, 10};
    SceneObject& drop = world.createObject("drop");
    drop.transform().setPosition({0, 3, 0});
    auto& body = drop.addComponent<PhysicsBody>();
    drop.addComponent<SphereVolume>().material.restitution = 1.0f;
    float maxUp = 0;
    for (int f = 0; f < 60; ++f) {
        frame();
        // Keeps the fastest upward speed seen, because the bounce may fall on any frame.
        maxUp = std::max(maxUp, body.velocity.y);
    }
    // The centre falls from 3 to 1, so h is 2. Half of the 6.3 is about 3.1, just over the limit.
    EXPECT_GT(maxUp, 3.0f);  // ~ sqrt(2 g h) = 6.3 with mixing 0.5 against the ground's 0
}

TEST_F(PhysicsFixture, ImpulseAndPushModes) {
    struct ModeCase { PushMode mode; float expectedVx; };
    const ModeCase cases[] = {
        {PushMode::Force, 10 * 0.02f / 2}, {PushMode::Acceleration, 10 * 0.02f},
        {PushMode::Impulse, 10 / 2.0f},    {PushMode::VelocityChange, 10},
    };
    // With mass 2 and a step of 0.02 s, a push of 10 gives 0.1 as a force, 0.2 as an acceleration,
    // 5 as an impulse and 10 as a velocity change. Force and impulse are divided by the mass, the
    // other two are not.
    for (const ModeCase& c : cases) {
        SceneObject& o = world.createObject("b");
        auto& b = o.addComponent<PhysicsBody>();
        b.mass = 2;
        // Gravity is off so that the push is the only thing acting on the body.
        b.useGravity = false;
        b.addForce({10, 0, 0}, c.mode);
        frame();
        EXPECT_FLOAT_EQ(b.velocity.x, c.expectedVx) << static_cast<int>(c.mode);
        world.destroy(o);
    }
}

TEST_F(PhysicsFixture, KinematicMoveAndFrozenRotation) {
    SceneObject& o = world.createObject("k");
    auto& b = o.addComponent<PhysicsBody>();
    b.isKinematic = true;
    b.movePosition({1, 2, 3});
    EXPECT_EQ(o.transform().position(), Vec3(0));  // applied by the physics step
    frame();
    EXPECT_EQ(o.transform().position(), Vec3(1, 2, 3));

    SceneObject& s = world.createObject("spin");
    auto& d = s.addComponent<PhysicsBody>();
    d.useGravity = false;
    // Without drag the spin is not damped away, so an unchanged rotation can only come from the
    // freeze.
    d.angularDrag = 0;
    d.freezeRotation(true);
    d.angularVelocity = {1, 2, 3};
    frame();
    // Quat takes w first, so this is the identity rotation.
    EXPECT_EQ(s.transform().rotation(), Quat(1, 0, 0, 0));
}

TEST_F(PhysicsFixture, RayHitsTheNearestNonTrigger) {
    auto place = [&](const char* name, Vec3 p, bool trigger) -> Collider& {
        SceneObject& o = world.createObject(name);
        o.transform().setPosition(p);
        auto& c = o.addComponent<BoxVolume>();
        c.isTrigger = trigger;
        return c;
    };
    // The far box is made before the near one, so returning the first hit found instead of the
    // nearest would give the wrong collider.
    place("far", {0, 0, 10}, false);
    Collider& nearBox = place("near", {0, 0, 5}, false);
    place("trigger", {0, 0, 2}, true);
    SceneObject& ball = world.createObject("ball");
    ball.transform().setPosition({3, 0, 0});
    Collider& sphere = ball.addComponent<SphereVolume>();

    RayHit hit;
    // The direction has length 2 on purpose. The distance must still come back in world units: the
    // near box's face is at 5 - 0.5 = 4.5, while counting in direction lengths would give 2.25.
    ASSERT_TRUE(physics.raycast(world, {0, 0, 0}, {0, 0, 2}, 100, hit));
    EXPECT_EQ(hit.collider, &nearBox);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-5f);
    // The normal points back against the ray, out of the face that was hit.
    EXPECT_NEAR(hit.normal.z, -1, 1e-5f);

    ASSERT_TRUE(physics.raycast(world, {0, 0, 0}, {1, 0, 0}, 100, hit));
    EXPECT_EQ(hit.collider, &sphere);
    EXPECT_NEAR(hit.distance, 2.5f, 1e-5f);

    // The nearest solid face is at 4.5, beyond the limit of 4. The trigger at 2 is within reach
    // but does not count.
    EXPECT_FALSE(physics.raycast(world, {0, 0, 0}, {0, 0, 1}, 4.0f, hit));  // out of reach
    EXPECT_FALSE(physics.raycast(world, {0, 0, 0}, {0, 1, 0}, 100, hit));
    // A zero vector cannot be brought to unit length, so the answer has to be a plain miss.
    EXPECT_FALSE(physics.raycast(world, {0, 0, 0}, {0, 0, 0}, 100, hit));  // no direction
}

TEST_F(PhysicsFixture, RaycastOnMeshVolumeTestsTriangles) {
    auto mesh = std::make_shared<Mesh>();
    // One triangle covering only the lower-left half of the unit square at z = 0.
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->indices = {0, 1, 2};
    SceneObject& o = world.createObject("mesh");
    o.transform().setPosition({0, 0, 5});
    auto& mc = o.addComponent<MeshVolume>();
    mc.sharedMesh = mesh;
    RayHit hit;
    // The long edge of the triangle is x + y = 1. This ray has 0.2 + 0.2 = 0.4 and hits; the next
    // has 0.8 + 0.8 = 1.6 and passes beyond that edge.
    EXPECT_TRUE(physics.raycast(world, {0.2f, 0.2f, 0}, {0, 0, 1}, 100, hit));
    EXPECT_NEAR(hit.distance, 5, 1e-5f);
    EXPECT_FALSE(physics.raycast(world, {0.8f, 0.8f, 0}, {0, 0, 1}, 100, hit));  // inside bounds, off the triangle
    mc.sharedMesh.reset();
    // A collider without a mesh stays in the world and simply cannot be hit.
    EXPECT_FALSE(physics.raycast(world, {0.2f, 0.2f, 0}, {0, 0, 1}, 100, hit));
}

TEST_F(PhysicsFixture, MeshVolumeBoundsFollowAReplacedMesh) {
    SceneObject& body = object("body", {0, 0, 0});
    body.addComponent<PhysicsBody>().isKinematic = true;
    auto& mc = body.addComponent<MeshVolume>();
    triggerBox("dirt", {0, 3, 0});
    auto small = std::make_shared<Mesh>();
    // Two opposite corners and no triangles: only the bounds matter in this test. Their top at 0.5
    // stays below the dirt, which begins at 2.5.
    small->vertices = {{-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}};
    mc.sharedMesh = small;
    frame();
    EXPECT_TRUE(log.empty());
    auto tall = std::make_shared<Mesh>();
    tall->vertices = {{-0.5f, -0.5f, -0.5f}, {0.5f, 2.8f, 0.5f}};
    // Only the mesh pointer changes while the object stays where it is, so bounds kept until the
    // next movement would be out of date. The new top at 2.8 reaches into the dirt.
    mc.sharedMesh = tall;
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"body:enter:dirt", "dirt:enter:body"}));
}

std::vector<Vec3> runScene() {
    World w;
    PhysicsSystem p;
    w.addSystem(&p);
    SceneObject& ground = w.createObject("ground");
    ground.addComponent<BoxVolume>().size = {20, 1, 20};
    std::vector<SceneObject*> drops;
    for (int i = 0; i < 30; ++i) {
        SceneObject& d = w.createObject("drop");
        // Five columns, with i / 5 as an integer row and each drop 0.4 higher than the last: i = 7
        // starts at (0.6, 4.8, 0.25). Columns and rows are closer than the diameter of 0.4, so the
        // spheres run into each other as they pile up.
        d.transform().setPosition({(i % 5) * 0.3f, 2.0f + i * 0.4f, (i / 5) * 0.25f});
        auto& b = d.addComponent<PhysicsBody>();
        // The sideways impulses repeat as -1, 0, 1, which stirs the heap and gives more contacts
        // whose order could matter.
        b.addForce({(i % 3) - 1.0f, 0, 0}, PushMode::Impulse);
        auto& s = d.addComponent<SphereVolume>();
        s.radius = 0.2f;
        s.material.restitution = 0.3f;
        drops.push_back(&d);
    }
    for (int f = 0; f < 300; ++f) w.step(0.02f);
    std::vector<Vec3> out;
    // Collected in the order of creation, so equal places in two results belong to the same drop.
    for (SceneObject* d : drops) out.push_back(d->transform().position());
    w.removeSystem(&p);
    return out;
}

TEST(PhysicsDeterminism, IdenticalWorldsGiveBitIdenticalPositions) {
    registerPhysicsTypes();
    std::vector<Vec3> a = runScene();
    std::vector<Vec3> b = runScene();
    ASSERT_EQ(a.size(), b.size());
    // The sizes were asserted equal above, so both reads stay in range. Comparing bytes allows no
    // rounding difference at all, not even between +0 and -0.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)), 0);
    // The ground's top is at 0.5. This rules out two runs that agree only because the drops fell
    // through alike.
    for (const Vec3& p : a) EXPECT_GT(p.y, 0.5f);  // all on or above the ground
}

} // namespace
