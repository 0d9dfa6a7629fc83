// Deformers on tiny meshes, the deformable pass (order, spaces, normals, run-time additions),
// and procedural meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <tuple>

#include "platform/core/world.h"
#include "platform/mesh/BulgeDeformer.h"
#include "platform/mesh/CellularNoiseDeformer.h"
#include "platform/mesh/Deformable.h"
#include "platform/mesh/ParticleEmitter.h"
#include "platform/mesh/PerlinNoiseDeformer.h"
#include "platform/mesh/SpherifyDeformer.h"
#include "platform/mesh/TwistDeformer.h"
#include "platform/mesh/noise.h"
#include "platform/mesh/procedural.h"
#include "platform/render/instancing.h"

using namespace engine;

namespace {

void expectNear(const Vec3& a, const Vec3& b, float eps = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

struct DeformFixture : ::testing::Test {
    World world;
    SceneObject* body = nullptr;
    Deformable* deformable = nullptr;
    std::shared_ptr<Mesh> mesh = std::make_shared<Mesh>();

    void SetUp() override {
        registerMeshTypes();
        body = &world.createObject("body");
        body->addComponent<MeshSlot>().sharedMesh = mesh;
        deformable = &body->addComponent<Deformable>();
    }
    template <typename T> T& deformer(Vec3 pos = Vec3(0)) {
        SceneObject& o = world.createObject("deformer");
        o.transform().setPosition(pos);
        T& d = o.addComponent<T>();
        deformable->AddDeformer(&d);
        return d;
    }
    const std::vector<Vec3>& out() {
        deformable->Deform();
        return deformable->outputMesh()->vertices;
    }
};

TEST_F(DeformFixture, TwistTurnsTheTopByTheEndAngle) {
    mesh->vertices = {{1, 0, 0}, {1, 1, 0}};
    auto& t = deformer<TwistDeformer>();
    t.endAngle = 90;
    const auto& v = out();
    expectNear(v[0], {1, 0, 0});
    expectNear(v[1], {0, 1, -1});
    // The deformer's own space counts: turned on its side, it twists about world x instead.
    t.object().transform().setEulerAngles({0, 0, 90});
    // Its up is now world -x, so the point further along -x is the top and turns about x.
    mesh->vertices = {{0, 0, 1}, {-1, 0, 1}};
    mesh->markChanged();
    const auto& w = out();
    expectNear(w[0], {0, 0, 1});
    EXPECT_NEAR(w[1].x, -1, 1e-5f);
    EXPECT_NEAR(std::fabs(w[1].y), 1, 1e-5f);
    EXPECT_NEAR(w[1].z, 0, 1e-5f);
}

TEST_F(DeformFixture, EachDeformerOnAPoint) {
    struct Row {
        const char* name;
        std::function<void(DeformFixture&)> make;
        Vec3 in, expected;
    };
    const Row rows[] = {
        {"spherify full", [](DeformFixture& f) { auto& d = f.deformer<SpherifyDeformer>(); d.factor = 1; d.radius = 2; },
         {3, 0, 0}, {2, 0, 0}},
        {"spherify half", [](DeformFixture& f) { auto& d = f.deformer<SpherifyDeformer>(); d.factor = 0.5f; d.radius = 2; },
         {0, 4, 0}, {0, 3, 0}},
        {"spherify placed", [](DeformFixture& f) {
             auto& d = f.deformer<SpherifyDeformer>({5, 0, 0}); d.factor = 1; d.radius = 1; },
         {5, 3, 0}, {5, 1, 0}},
        {"bulge at its plane", [](DeformFixture& f) { auto& d = f.deformer<BulgeDeformer>(); d.factor = 0.5f; },
         {1, 0, 0}, {1.5f, 0, 0}},
        {"bulge fades", [](DeformFixture& f) { auto& d = f.deformer<BulgeDeformer>(); d.factor = 0.5f; d.range = 1; },
         {1, 0.5f, 0}, {1 + 0.5f * 0.5625f, 0.5f, 0}},
        {"bulge out of range", [](DeformFixture& f) { auto& d = f.deformer<BulgeDeformer>(); d.factor = 0.5f; },
         {1, 0.6f, 0}, {1, 0.6f, 0}},
        {"bulge pinch along x", [](DeformFixture& f) {
             auto& d = f.deformer<BulgeDeformer>(); d.factor = -0.5f; d.axis = 0; },
         {0, 2, 0}, {0, 1, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        deformable->deformers.clear();
        mesh->vertices = {r.in};
        mesh->markChanged();
        r.make(*this);
        expectNear(out()[0], r.expected);
    }
}

TEST_F(DeformFixture, NoiseDeformersMoveRadiallyByTheirNoise) {
    mesh->vertices = {{1, 0.3f, 0.2f}};
    auto& p = deformer<PerlinNoiseDeformer>();
    p.magnitude = 0.5f;
    p.frequency = 2;
    p.offset = {0.1f, 0.2f, 0, 0.05f};
    Vec3 in = mesh->vertices[0];
    Vec3 q = in * 2.0f + Vec3(0.15f, 0.25f, 0.05f);
    float n = noise::perlin(q.x, q.y, q.z);
    ASSERT_NE(n, 0);
    expectNear(out()[0], in * (1 + 0.5f * n / glm::length(in)));
    // Scrolling the offset changes the surface.
    Vec3 before = out()[0];
    p.offset.y += 0.05f;
    EXPECT_NE(out()[0], before);

    deformable->deformers.clear();
    auto& c = deformer<CellularNoiseDeformer>();
    c.magnitude = 0.2f;
    float cn = noise::cellular(in.x, in.y, in.z);
    expectNear(out()[0], in * (1 + 0.2f * cn / glm::length(in)));
}

TEST(Noise, BasicProperties) {
    EXPECT_FLOAT_EQ(noise::perlin(3, -2, 7), 0);  // zero on the lattice
    float lo = 1, hi = -1;
    for (int i = 0; i < 2000; ++i) {
        float v = noise::perlin(i * 0.173f, i * 0.071f, i * 0.029f);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        float c = noise::cellular(i * 0.173f, i * 0.071f, i * 0.029f);
        ASSERT_GE(c, 0);
        ASSERT_LE(c, 1.8f);
    }
    EXPECT_LT(lo, -0.3f);
    EXPECT_GT(hi, 0.3f);
    EXPECT_LE(hi, 1.5f);
    // Continuous: a tiny step changes little.
    EXPECT_NEAR(noise::perlin(0.5f, 0.5f, 0.5f), noise::perlin(0.5001f, 0.5f, 0.5f), 1e-3f);
}

TEST_F(DeformFixture, RunsInOrderSkipsInactiveAndRecomputesNormals) {
    *mesh = procedural::plane(2, 2, 2, 2);
    auto& twist = deformer<TwistDeformer>();
    twist.startAngle = 0;
    twist.endAngle = 0;
    auto& bulge = deformer<BulgeDeformer>({0, 0, 0});
    bulge.factor = 1;
    bulge.axis = 0;   // swells away from the x axis: the plane's points at z != 0 move in z
    bulge.range = 10;
    // Turn the plane on its edge through the deformer, and check normals follow.
    twist.object().transform().setEulerAngles({0, 0, 0});
    const auto& v = out();
    const Mesh& o = *deformable->outputMesh();
    ASSERT_EQ(o.normals().size(), v.size());
    unsigned version = o.version;
    // Deactivated deformer: the mesh goes back to the original.
    bulge.object().setActive(false);
    twist.setEnabled(false);
    const auto& back = out();
    for (size_t i = 0; i < back.size(); ++i) expectNear(back[i], mesh->vertices[i]);
    EXPECT_GT(o.version, version);
    for (const Vec3& n : o.normals()) expectNear(n, {0, 1, 0});

    // A spherify turns a flat plane's normals away from straight up.
    auto& s = deformer<SpherifyDeformer>({0, -1, 0});
    s.factor = 1;
    s.radius = 1.5f;
    out();
    const Vec3& corner = o.normals()[0];
    EXPECT_LT(corner.y, 0.95f);
    EXPECT_NEAR(glm::length(corner), 1, 1e-5f);
    // The filter shows the output, the original is untouched.
    EXPECT_EQ(body->getComponent<MeshSlot>()->sharedMesh, deformable->outputMesh());
    EXPECT_EQ(deformable->originalMesh(), mesh);
    EXPECT_EQ(mesh->vertices[0], Vec3(-1, 0, -1));
}

TEST_F(DeformFixture, OrderMatters) {
    mesh->vertices.assign(1, Vec3(2, 0, 0));
    auto& s = deformer<SpherifyDeformer>();
    s.factor = 1;
    s.radius = 1;
    auto& b = deformer<BulgeDeformer>();
    b.factor = 1;
    expectNear(out()[0], Vec3(2, 0, 0));  // onto the sphere, then doubled
    std::swap(deformable->deformers[0], deformable->deformers[1]);
    expectNear(out()[0], Vec3(1, 0, 0));  // doubled, then onto the sphere
}

TEST_F(DeformFixture, SkipsBadIndicesAndEmptyFilters) {
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    mesh->indices = {0, 2, 1, 0, 1, 7};  // second triangle points past the end
    out();
    expectNear(deformable->outputMesh()->normals()[0], {0, 1, 0});
    body->getComponent<MeshSlot>()->sharedMesh.reset();
    deformable->Deform();  // nothing to deform: no crash, nothing changes
}

// A pass with the inputs of the last one is skipped; any change to an input (a setting of each
// kind of deformer, a deformer or the mesh moved, a deformer switched off, the original edited,
// the output written by someone else) recomputes, and the result is always what a fresh
// deformable mesh computes from scratch, bit for bit.
TEST_F(DeformFixture, SkipsUnchangedPassesAndRecomputesOnEveryInputChange) {
    *mesh = procedural::sphere(1, 12, 8);
    auto& twist = deformer<TwistDeformer>();
    auto& bulge = deformer<BulgeDeformer>({0, 0.2f, 0});
    bulge.factor = 0.3f;
    auto& spherify = deformer<SpherifyDeformer>({0.3f, 0, 0});
    spherify.factor = 0.2f;
    auto& perlin = deformer<PerlinNoiseDeformer>();
    auto& cellular = deformer<CellularNoiseDeformer>();
    cellular.magnitude = 0.05f;
    // The same deformers on a second object at the same place, deformed by a new component.
    auto fresh = [&]() {
        SceneObject& twin = world.createObject("twin");
        twin.transform().setLocalPosition(body->transform().localPosition());
        twin.transform().setLocalRotation(body->transform().localRotation());
        twin.transform().setLocalScale(body->transform().localScale());
        twin.addComponent<MeshSlot>().sharedMesh = mesh;
        Deformable& d = twin.addComponent<Deformable>();
        d.deformers = deformable->deformers;
        d.Deform();
        Mesh result = *d.outputMesh();
        world.destroy(twin);
        return result;
    };
    auto sameBits = [](const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0;
    };
    deformable->Deform();
    const Mesh& o = *deformable->outputMesh();
    struct Row {
        const char* name;
        std::function<void()> change;
    };
    const Row rows[] = {
        {"twist angle", [&] { twist.endAngle = 40; }},
        {"bulge factor", [&] { bulge.factor = 0.1f; }},
        {"bulge axis", [&] { bulge.axis = 0; }},
        {"bulge range", [&] { bulge.range = 0.8f; }},
        {"spherify radius", [&] { spherify.radius = 0.7f; }},
        {"perlin offset", [&] { perlin.offset.y += 0.05f; }},
        {"perlin offset w", [&] { perlin.offset.w += 0.05f; }},
        {"perlin frequency", [&] { perlin.frequency = 2.2f; }},
        {"cellular magnitude", [&] { cellular.magnitude = 0.08f; }},
        {"deformer moved", [&] { spherify.transform().setPosition({0.25f, 0.1f, 0}); }},
        {"deformer turned", [&] { twist.transform().setEulerAngles({0, 0, 30}); }},
        {"mesh moved", [&] { body->transform().setPosition({0.5f, 0, 0}); }},
        {"deformer off", [&] { bulge.setEnabled(false); }},
        {"deformer's object off", [&] { spherify.object().setActive(false); }},
        {"original edited", [&] { mesh->vertices[3] += Vec3(0, 0.1f, 0); mesh->markChanged(); }},
        {"output written", [&] { deformable->outputMesh()->vertices[0] = Vec3(9); deformable->outputMesh()->markChanged(); }},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        unsigned before = o.version;
        deformable->Deform();
        EXPECT_EQ(o.version, before) << "nothing changed: skipped";
        r.change();
        deformable->Deform();
        EXPECT_NE(o.version, before);
        Mesh expected = fresh();
        EXPECT_TRUE(sameBits(o.vertices, expected.vertices));
        EXPECT_TRUE(sameBits(o.normals(), expected.normals()));
    }
}

// The output's normals are worked out when first read, from the points of the pass that made
// the version read: once per version however many read it, after any number of unread
// versions, when written over, and after the deformable mesh that made them is gone.
TEST_F(DeformFixture, NormalsAreWorkedOutWhenReadOncePerVersion) {
    *mesh = procedural::sphere(1, 12, 8);
    auto& perlin = deformer<PerlinNoiseDeformer>();
    perlin.frequency = 2.2f;
    auto& bulge = deformer<BulgeDeformer>({0, 0.2f, 0});
    bulge.factor = 0.3f;
    auto sameBits = [](const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0;
    };
    auto expected = [](const Mesh& m) {
        std::vector<Vec3> n;
        computeNormals(m.vertices, m.indices, n);
        return n;
    };
    deformable->Deform();
    std::shared_ptr<Mesh> o = deformable->outputMesh();
    EXPECT_TRUE(o->normalsPending());
    const std::vector<Vec3> first = o->normals();
    EXPECT_FALSE(o->normalsPending());
    EXPECT_TRUE(sameBits(first, expected(*o)));
    EXPECT_EQ(&o->normals(), &o->normals()) << "a second reader gets the kept ones";
    deformable->Deform();
    EXPECT_FALSE(o->normalsPending()) << "a skipped pass leaves them";
    for (int k = 0; k < 3; ++k) {  // versions nobody reads
        perlin.offset.y += 0.05f;
        deformable->Deform();
    }
    EXPECT_TRUE(sameBits(o->normals(), expected(*o)));
    EXPECT_FALSE(sameBits(o->normals(), first));
    // Written over: the writer's values stand; the next pass brings its own again.
    perlin.offset.y += 0.05f;
    deformable->Deform();
    o->editNormals().assign(o->vertices.size(), Vec3(0, 0, 1));
    EXPECT_FALSE(o->normalsPending());
    EXPECT_EQ(o->normals().front(), Vec3(0, 0, 1));
    bulge.factor = 0.2f;
    deformable->Deform();
    EXPECT_TRUE(sameBits(o->normals(), expected(*o)));
    // The deformable mesh destroyed before anyone read its last pass's normals.
    perlin.offset.y += 0.05f;
    deformable->Deform();
    const std::vector<Vec3> last = expected(*o);
    world.destroy(*body);
    world.step(1 / 60.f);
    EXPECT_TRUE(o->normalsPending());
    EXPECT_TRUE(sameBits(o->normals(), last));
}

// Deformables whose originals have the same index list (the foam pieces of one shape, each
// level's body) share its triangle lists: each still gets the normals of its own points, and a
// list that differs in one index, or the same list over more vertices, gets lists of its own.
TEST_F(DeformFixture, DeformablesOfOneShapeShareTriangleListsButGetTheirOwnNormals) {
    struct Case {
        const char* what;
        void (*change)(Mesh&);
    };
    const Case cases[] = {
        {"first", [](Mesh&) {}},
        {"same shape, other points", [](Mesh& m) {
             for (size_t i = 0; i < m.vertices.size(); ++i) m.vertices[i] *= 1.0f + 0.05f * static_cast<float>(i % 7);
         }},
        {"one triangle turned over", [](Mesh& m) { std::swap(m.indices[4], m.indices[5]); }},
        {"one more vertex", [](Mesh& m) { m.vertices.push_back({0, 3, 0}); }},
        {"first shape again", [](Mesh&) {}},
    };
    auto normalsOf = [](const Mesh& m) {
        std::vector<Vec3> n;
        computeNormals(m.vertices, m.indices, n);
        return n;
    };
    auto sameBits = [](const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vec3)) == 0;
    };
    std::vector<Deformable*> made;
    for (const Case& c : cases) {
        auto original = std::make_shared<Mesh>(procedural::sphere(1, 12, 8));
        c.change(*original);
        SceneObject& o = world.createObject(c.what);
        o.addComponent<MeshSlot>().sharedMesh = original;
        Deformable& d = o.addComponent<Deformable>();
        d.AddDeformer(&deformer<PerlinNoiseDeformer>());
        d.Deform();
        EXPECT_TRUE(sameBits(d.outputMesh()->normals(), normalsOf(*d.outputMesh()))) << c.what;
        made.push_back(&d);
    }
    // The first one's next pass, after the others were set up.
    made.front()->deformers.front()->transform().setPosition({0.3f, 0, 0});
    made.front()->Deform();
    EXPECT_TRUE(sameBits(made.front()->outputMesh()->normals(), normalsOf(*made.front()->outputMesh())));
}

// Points the four-wide path must hand to its per-point fallback or treat with care: signed
// zeros, lattice points, a point at a deformer's origin, far and huge points, infinities and
// not-a-number, in a count that is not a multiple of four. Same bits as the reference (any
// not-a-number counts as the same), for every kind of deformer.
TEST_F(DeformFixture, ArrayPathMatchesTheReferenceOnAwkwardPoints) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    mesh->vertices = {{0, 0, 0},     {-0.0f, 0.25f, -0.0f}, {1, 2, 3},        {0.5f, -0.1f, 0.3f}, {3e6f, 0.1f, 0.2f},
                      {1e30f, 1, 1}, {0.2f, inf, 0.1f},     {nan, 0.3f, 0.3f}, {0.3f, 0.05f, -0.4f}, {-0.7f, -0.5f, 0.1f},
                      {0.1f, 0.1f, 0.1f}};
    mesh->indices = {0, 1, 2, 2, 3, 4, 3, 8, 9, 8, 9, 10, 5, 6, 7};
    mesh->markChanged();
    auto& bulge = deformer<BulgeDeformer>({0, 0.1f, 0});
    bulge.factor = 0.3f;
    auto& perlin = deformer<PerlinNoiseDeformer>({0.05f, 0, 0});
    perlin.frequency = 2.2f;
    perlin.offset = {0, 7.5f, 0, 0.1f};
    auto& twist = deformer<TwistDeformer>();
    twist.endAngle = 50;
    auto& spherify = deformer<SpherifyDeformer>({0.1f, 0, 0});
    spherify.factor = 0.2f;
    auto& cellular = deformer<CellularNoiseDeformer>();
    cellular.magnitude = 0.05f;
    auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 4) == 0; };
    for (float frequency : {2.2f, 1e7f}) {  // the second puts every sample point off the lattice
        SCOPED_TRACE(frequency);
        perlin.frequency = frequency;
        deformable->setPath(Deformable::Path::Arrays);
        const std::vector<Vec3> points = out();
        const std::vector<Vec3> normals = deformable->outputMesh()->normals();
        deformable->setPath(Deformable::Path::Reference);
        const std::vector<Vec3>& reference = out();
        ASSERT_EQ(points.size(), reference.size());
        for (size_t i = 0; i < points.size(); ++i)
            for (int a = 0; a < 3; ++a) {
                EXPECT_TRUE(same(points[i][a], reference[i][a])) << "point " << i << " axis " << a;
                EXPECT_TRUE(same(normals[i][a], deformable->outputMesh()->normals()[i][a])) << "normal " << i;
            }
    }
}

// Bulges leave runs of points whose boxes lie outside their reach without looking at the points:
// slightly tilted either way (so the test along the axis mixes coordinates of both signs), one
// after the other (the second reads the boxes the first fitted again), sliding through a sphere
// whose runs are a few rings each, past a run of far points holding an infinity and a
// not-a-number. Same bits as the reference.
TEST_F(DeformFixture, BulgesSkippingRunsByTheirBoxesMatchTheReference) {
    *mesh = procedural::sphere(1, 24, 40);
    for (int i = 0; i < 70; ++i) mesh->vertices.emplace_back(40.0f + 0.1f * static_cast<float>(i), 0.5f, -30.0f);
    mesh->vertices[mesh->vertices.size() - 2].y = std::numeric_limits<float>::infinity();
    mesh->vertices.back().y = std::numeric_limits<float>::quiet_NaN();
    mesh->markChanged();
    // The first swells rings, the second pinches from the side what the first pushed out.
    auto& first = deformer<BulgeDeformer>();
    first.factor = 0.5f;
    first.range = 0.25f;
    auto& second = deformer<BulgeDeformer>();
    second.factor = -0.2f;
    second.axis = 0;
    second.range = 0.15f;
    auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, 4) == 0; };
    const float tilt[] = {1, -1};
    for (float s : tilt) {
        SCOPED_TRACE(s);
        first.transform().setEulerAngles(s * Vec3(8, 20, -6));
        second.transform().setEulerAngles(s * Vec3(-5, 12, 7));
        int moved = 0, left = 0;
        for (int frame = 0; frame < 24; ++frame) {
            SCOPED_TRACE(frame);
            const float t = static_cast<float>(frame) / 23.0f;
            first.transform().setPosition({0.05f, 1.3f - 2.6f * t, -0.1f});
            second.transform().setPosition({s * (1.15f - 0.5f * t), -0.1f, 0.05f});
            deformable->setPath(Deformable::Path::Arrays);
            const std::vector<Vec3> points = out();
            deformable->setPath(Deformable::Path::Reference);
            const std::vector<Vec3>& reference = out();
            ASSERT_EQ(points.size(), reference.size());
            for (size_t i = 0; i < points.size(); ++i) {
                for (int a = 0; a < 3; ++a) EXPECT_TRUE(same(points[i][a], reference[i][a])) << "point " << i << " axis " << a;
                const bool still = std::memcmp(&points[i], &mesh->vertices[i], sizeof(Vec3)) == 0;
                moved += !still;
                left += still;
            }
        }
        EXPECT_GT(moved, 0);
        EXPECT_GT(left, 0);
    }
}

// Welds by position and checks every edge is shared by exactly two triangles.
bool closed(const Mesh& m) {
    std::map<std::tuple<long, long, long>, uint32_t> weld;
    std::vector<uint32_t> id(m.vertices.size());
    for (size_t i = 0; i < m.vertices.size(); ++i) {
        const Vec3& v = m.vertices[i];
        auto key = std::make_tuple(std::lround(v.x * 1e4), std::lround(v.y * 1e4), std::lround(v.z * 1e4));
        id[i] = weld.emplace(key, static_cast<uint32_t>(weld.size())).first->second;
    }
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3)
        for (int e = 0; e < 3; ++e) {
            uint32_t a = id[m.indices[i + e]], b = id[m.indices[i + (e + 1) % 3]];
            if (a == b) return false;  // degenerate triangle
            ++edges[{std::min(a, b), std::max(a, b)}];
        }
    for (auto& [k, n] : edges) if (n != 2) return false;
    return !edges.empty();
}

TEST(Procedural, CountsClosednessAndAttributes) {
    struct Row { const char* name; Mesh m; size_t vertices; bool mustClose; };
    const Row rows[] = {
        {"capsule", procedural::capsule(0.5f, 2, 16, 4, 3), 17u * (2 * 5 + 2), true},
        {"sphere", procedural::sphere(1, 12, 8), 13u * 9, true},
        {"torus", procedural::torus(1, 0.25f, 24, 12), 25u * 13, true},
        {"blob", procedural::blob(1, 16, 10, 0.2f, 7), 17u * 11, true},
        {"box", procedural::box({1, 2, 3}), 24, true},
        {"plane", procedural::plane(4, 2, 4, 2), 15, false},
        {"grass", procedural::grassBlade(0.1f, 1, 4, 0.2f), 9, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.m.vertices.size(), r.vertices);
        EXPECT_EQ(r.m.normals().size(), r.m.vertices.size());
        EXPECT_EQ(r.m.uvs.size(), r.m.vertices.size());
        EXPECT_EQ(r.m.indices.size() % 3, 0u);
        for (uint32_t i : r.m.indices) ASSERT_LT(i, r.m.vertices.size());
        if (r.mustClose) {
            EXPECT_TRUE(closed(r.m));
        }
        // Outward winding: normals agree with the direction from the centre.
        if (r.mustClose && std::string(r.name) != "torus") {
            Vec3 c = r.m.bounds().center();
            for (size_t i = 0; i < r.m.vertices.size(); ++i)
                ASSERT_GT(glm::dot(r.m.normals()[i], r.m.vertices[i] - c), 0) << i;
        }
    }
    Mesh body = procedural::roundedBody(0.5f, 2, 2000);
    EXPECT_GE(body.vertices.size(), 2000u);
    EXPECT_LT(body.vertices.size(), 2600u);
    EXPECT_TRUE(closed(body));
    Bounds b = body.bounds();
    expectNear(b.min, {-0.5f, -1, -0.5f}, 1e-3f);
    expectNear(b.max, {0.5f, 1, 0.5f}, 1e-3f);
}

TEST(Particles, EmitsSimulatesAndDies) {
    Registry::instance().add<ParticleEmitter>();
    World w;
    auto& e = w.createObject("fx").addComponent<ParticleEmitter>();
    EXPECT_TRUE(e.isPlaying());  // plays as soon as it is created
    e.Clear();
    e.rateOverTime = 50;
    e.startLifetime = 0.5f;
    e.startSpeed = 2;
    e.gravityModifier = 1;
    e.maxParticles = 20;
    e.Play();
    for (int i = 0; i < 10; ++i) e.simulate(0.02f);
    EXPECT_EQ(e.particleCount(), 10);  // 50/s for 0.2 s
    for (const Particle& p : e.particles()) EXPECT_GT(p.velocity.y, -2.0f);
    for (int i = 0; i < 20; ++i) e.simulate(0.02f);
    EXPECT_EQ(e.particleCount(), 20);  // capped
    e.Stop();
    for (int i = 0; i < 30; ++i) e.simulate(0.02f);
    EXPECT_EQ(e.particleCount(), 0);  // all lived out
    e.Emit(3);
    EXPECT_EQ(e.particleCount(), 3);
    EXPECT_FALSE(e.isPlaying());
}

TEST(InstanceQueue, SplitsLongListsAndForgetsOldFrames) {
    InstanceQueue q;
    Mesh m;
    std::vector<Mat4> mats(2500, Mat4(1));
    q.push(1, &m, nullptr, mats);
    const auto& d = q.draws(1);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].matrices.size(), kMaxInstancesPerDraw);
    EXPECT_EQ(d[2].matrices.size(), 2500 - 2 * kMaxInstancesPerDraw);
    EXPECT_TRUE(q.draws(2).empty());
    q.push(2, &m, nullptr, mats.data(), 5);
    q.push(2, nullptr, nullptr, mats.data(), 5);  // no mesh: nothing queued
    ASSERT_EQ(q.draws(2).size(), 1u);
    EXPECT_EQ(q.take(2).size(), 1u);
    EXPECT_TRUE(q.draws(2).empty());
}

// A renderer's queue keeps the matrix storage of cleared draws: the same instances pushed
// again land in it, with this frame's values, and fewer instances leave nothing of the old.
TEST(InstanceQueue, RendererQueueReusesTheStorageOfClearedDraws) {
    InstanceQueue q;
    Mesh m;
    std::vector<Mat4> mats(300, Mat4(1));
    q.push(&m, nullptr, mats);
    const Mat4* storage = q.all()[0].matrices.data();
    q.clear();
    EXPECT_TRUE(q.all().empty());
    mats.assign(200, Mat4(2));
    q.push(&m, &m, mats);
    ASSERT_EQ(q.all().size(), 1u);
    const InstancedDraw& d = q.all()[0];
    EXPECT_EQ(d.matrices.data(), storage);
    EXPECT_EQ(d.matrices, mats);
    EXPECT_EQ(d.material, &m);
}

} // namespace
