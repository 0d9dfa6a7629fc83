// The mesh slicer: pieces of closed meshes are closed and share the volume, holes in the cut
// face, planes through vertices or past the mesh, bad input, fixed piece order and
// determinism; and the scene objects it makes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

#include "../../gameplay/gameplay_fixture.h"
#include "platform/mesh/Cuttable.h"
#include "platform/render/MeshSlot.h"
#include "platform/mesh/procedural.h"
#include "platform/mesh/slicer.h"
#include "platform/physics/MeshVolume.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/render/MeshDrawer.h"

namespace {

using engine::Mesh;
using engine::SlicePlane;
using engine::Vec3;

// Position identity for welding (+0 and -0 alike).
std::tuple<float, float, float> weld(Vec3 p) { return {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f}; }

// Closed: welded by position, every edge is used once in each direction. Returns the number
// of edges that break this.
int openEdges(const Mesh& m) {
    // Vertices are numbered by position and not by index. Meshes repeat a vertex where normals or
    // uvs differ, and by index those seams would look like open edges.
    std::map<std::tuple<float, float, float>, int> ids;
    // ids.size() is read before the insertion, so a new position gets the next free number: 0, 1,
    // 2 and so on. For a known position try_emplace leaves the stored number alone and returns it.
    auto id = [&](uint32_t v) { return ids.try_emplace(weld(m.vertices[v]), static_cast<int>(ids.size())).first->second; };
    std::map<std::pair<int, int>, int> directed;
    // Written as i + 2 < size so that an empty index list cannot underflow the unsigned size and
    // an incomplete last triangle is skipped.
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
        int t[3] = {id(m.indices[i]), id(m.indices[i + 1]), id(m.indices[i + 2])};
        // The edges follow the winding: 0 to 1, 1 to 2, 2 to 0. Two neighbours that are wound
        // alike therefore use their shared edge in opposite directions.
        for (int k = 0; k < 3; ++k) ++directed[{t[k], t[(k + 1) % 3]}];
    }
    int bad = 0;
    for (auto& [e, n] : directed) {
        auto rev = directed.find({e.second, e.first});
        // A lone triangle has three directed edges without a reverse and returns 3. If an edge is
        // used twice one way and once the other, both directions count as bad.
        if (n != 1 || rev == directed.end() || rev->second != 1) ++bad;
    }
    return bad;
}

bool sameBytes(const Mesh& a, const Mesh& b) {
    auto eq = [](const auto& x, const auto& y) {
        // The sizes are compared first so that memcmp never reads past the shorter array, and the
        // empty case is split off because data() may then be null. Comparing bytes is stricter
        // than ==: +0 and -0 differ.
        return x.size() == y.size() && (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(x[0])) == 0);
    };
    // The uid is left out on purpose of the comparison, since two meshes with equal contents still
    // carry different ones.
    return eq(a.vertices, b.vertices) && eq(a.normals(), b.normals()) && eq(a.uvs, b.uvs) && eq(a.indices, b.indices);
}

struct Shape {
    const char* name;
    Mesh mesh;
};

std::vector<Shape> closedShapes() {
    return {
        {"box", engine::procedural::box({1, 0.6f, 0.8f})},
        {"sphere", engine::procedural::sphere(0.5f, 16, 8)},
        {"torus", engine::procedural::torus(0.7f, 0.28f, 24, 12)},
        {"capsule", engine::procedural::capsule(0.4f, 1.6f, 12, 4, 3)},
        {"blob", engine::procedural::blob(0.5f, 20, 10, 0.25f, 3)},
    };
}

TEST(MeshSlicer, PiecesOfClosedMeshesAreClosedAndShareTheVolume) {
    // A plane holds the points where dot(normal, p) + distance is zero, so the first one, with the
    // distance 0.05, lies at y = -0.05.
    const SlicePlane planes[] = {
        {{0, 1, 0}, 0.05f},                          // across, off centre
        {{0.3f, 1, -0.2f}, 0},                       // tilted through the centre
        {{1, 0, 0}, 0},                              // lengthwise: the torus gives two discs
        SlicePlane::through({0.1f, 0.1f, 0.1f}, {1, 1, 1}),
    };
    for (const Shape& s : closedShapes()) {
        // Stops the test here, because a shape that is open already would make the checks on its
        // pieces meaningless.
        ASSERT_EQ(openEdges(s.mesh), 0) << s.name << " is not closed to begin with";
        const float whole = engine::meshVolume(s.mesh);
        for (const SlicePlane& p : planes) {
            engine::MeshSlices r = engine::sliceMesh(s.mesh, p);
            ASSERT_TRUE(r.cut()) << s.name << ": " << r.problem;
            const std::string what = std::string(s.name) + " by (" + std::to_string(p.normal.x) + ", " +
                                     std::to_string(p.normal.y) + ", " + std::to_string(p.normal.z) + ")";
            for (int k = 0; k < 2; ++k) {
                EXPECT_EQ(openEdges(r.pieces[k]), 0) << what << " piece " << k;
                EXPECT_GT(engine::meshVolume(r.pieces[k]), 0) << what << " piece " << k;
                // capStart is the offset in the index list where the cut face begins. If it equals
                // the size of the list, the piece has no cap.
                EXPECT_LT(r.capStart[k], r.pieces[k].indices.size()) << what << ": no cap on piece " << k;
                // Normals and uvs run parallel to the vertices, so the points added by the cut
                // need an entry in each of them.
                EXPECT_EQ(r.pieces[k].normals().size(), r.pieces[k].vertices.size());
                EXPECT_EQ(r.pieces[k].uvs.size(), r.pieces[k].vertices.size());
            }
            // The tolerance is a share of the whole volume, so small and large shapes are held to
            // the same relative accuracy.
            EXPECT_NEAR(engine::meshVolume(r.pieces[0]) + engine::meshVolume(r.pieces[1]), whole, std::fabs(whole) * 1e-4f)
                << what;
            // These inputs are closed and have no bad triangles, so nothing may be dropped and no
            // outline may stay open.
            EXPECT_EQ(r.droppedTriangles, 0);
            EXPECT_EQ(r.openOutlines, 0);
        }
    }
}

TEST(MeshSlicer, PieceOnTheNormalsSideComesFirstAndCapsFaceOut) {
    Mesh box = engine::procedural::box({1, 1, 1});
    // 2 * y - 0.2 = 0 gives y = 0.1. Normal and distance must be scaled together: scaling only the
    // normal to unit length would move the cut to y = 0.2.
    const SlicePlane plane{{0, 2, 0}, -0.2f};  // y = 0.1, normal not unit length
    engine::MeshSlices r = engine::sliceMesh(box, plane);
    ASSERT_TRUE(r.cut());
    for (const Vec3& v : r.pieces[0].vertices) EXPECT_GE(v.y, 0.1f - 1e-5f);
    for (const Vec3& v : r.pieces[1].vertices) EXPECT_LE(v.y, 0.1f + 1e-5f);
    // The unit box runs from y = -0.5 to 0.5, which leaves 0.5 - 0.1 = 0.4 above the plane and 0.1
    // + 0.5 = 0.6 below it.
    EXPECT_NEAR(engine::meshVolume(r.pieces[0]), 0.4f, 1e-5f);
    EXPECT_NEAR(engine::meshVolume(r.pieces[1]), 0.6f, 1e-5f);
    // The first piece's cap looks down (out of it), the second's up; both lie in the plane.
    for (int k = 0; k < 2; ++k) {
        const Mesh& m = r.pieces[k];
        const Vec3 want = k == 0 ? Vec3(0, -1, 0) : Vec3(0, 1, 0);
        // Starting at capStart visits the corners of the cut face alone; the side walls come
        // earlier in the index list.
        for (size_t i = r.capStart[k]; i < m.indices.size(); ++i) {
            // Compared exactly: the cap must carry the plane's own direction and not one averaged
            // with the walls next to it.
            EXPECT_EQ(m.normals()[m.indices[i]], want);
            EXPECT_NEAR(m.vertices[m.indices[i]].y, 0.1f, 1e-6f);
            const engine::Vec2 uv = m.uvs[m.indices[i]];
            EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1) << uv.x << ", " << uv.y;
        }
        // Winding agrees with the stored normal (straight runs of the outline may leave
        // zero-area slivers, never a flipped triangle), and the cap covers the whole section.
        float area = 0;
        for (size_t i = r.capStart[k]; i + 2 < m.indices.size(); i += 3) {
            Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], c = m.vertices[m.indices[i + 2]];
            // The cross product is twice the triangle's area along its facing direction, so this
            // is the doubled area, negative if the triangle is flipped. That is why the sum below
            // takes half of it.
            float facing = glm::dot(glm::cross(b - a, c - a), want);
            EXPECT_GE(facing, 0);
            area += facing * 0.5f;
        }
        // The section is a 1 by 1 square. As no triangle counts negatively, a gap would bring the
        // sum below 1 and an overlap above it.
        EXPECT_NEAR(area, 1.0f, 1e-5f);
    }
}

TEST(MeshSlicer, ARingCutAcrossHasACapWithAHole) {
    Mesh ring = engine::procedural::torus(0.7f, 0.28f, 24, 12);
    // The plane is y = 0.1. There the tube is cut at half width sqrt(0.28^2 - 0.1^2), about 0.26,
    // so the section reaches from radius 0.44 to 0.96.
    engine::MeshSlices r = engine::sliceMesh(ring, {{0, 1, 0}, -0.1f});
    ASSERT_TRUE(r.cut());
    // The cap is an annulus: its area is the outer disc minus the hole, and no cap triangle
    // covers the centre.
    const Mesh& m = r.pieces[1];
    double area = 0;
    for (size_t i = r.capStart[1]; i + 2 < m.indices.size(); i += 3) {
        Vec3 a = m.vertices[m.indices[i]], b = m.vertices[m.indices[i + 1]], c = m.vertices[m.indices[i + 2]];
        // Takes the plain length, without regard to facing, so triangles folded over each other
        // add up instead of cancelling.
        area += 0.5 * glm::length(glm::cross(b - a, c - a));
        // The centre (0, y, 0) is not inside this triangle (projected on xz).
        auto cr = [](Vec3 p, Vec3 q) { return (q.x - p.x) * (0 - p.z) - (q.z - p.z) * (0 - p.x); };
        // The centre is inside when it lies on the same side of all three edges. Both signs are
        // tried, so the winding does not matter, and a sliver of zero area never counts.
        bool inside = cr(a, b) > 0 && cr(b, c) > 0 && cr(c, a) > 0;
        bool insideRev = cr(a, b) < 0 && cr(b, c) < 0 && cr(c, a) < 0;
        EXPECT_FALSE(inside || insideRev);
    }
    EXPECT_GT(area, 0.3);
    // The bound comes to about 2.56. A cap that filled the hole would cover about 2.9 and fail,
    // while the ring itself covers about 2.3.
    EXPECT_LT(area, 3.14159 * 0.98 * 0.98 - 3.14159 * 0.42 * 0.42 + 0.1);
    // Holds only if the cap is joined to the tube wall along the inner rim as well as the outer
    // one.
    EXPECT_EQ(openEdges(m), 0);
}

TEST(MeshSlicer, PlanesThroughVerticesNeedNoNewPoints) {
    struct Case {
        const char* name;
        Mesh mesh;
        SlicePlane plane;
        float firstVolume;  // share of the whole
    };
    // Both planes run exactly through existing vertices, whose distance to the plane is zero. For
    // the box that is x = z, which holds the two upright edges at (0.5, 0.5) and (-0.5, -0.5).
    Case cases[] = {
        {"box diagonal through four corners", engine::procedural::box({1, 1, 1}), {{1, 0, -1}, 0}, 0.5f},
        {"sphere at its equator ring", engine::procedural::sphere(0.5f, 16, 8), {{0, 1, 0}, 0}, 0.5f},
    };
    for (Case& c : cases) {
        engine::MeshSlices r = engine::sliceMesh(c.mesh, c.plane);
        ASSERT_TRUE(r.cut()) << c.name << ": " << r.problem;
        float whole = engine::meshVolume(c.mesh);
        // Tested as a share because the volume of a faceted sphere differs from the formula for a
        // round one.
        EXPECT_NEAR(engine::meshVolume(r.pieces[0]) / whole, c.firstVolume, 1e-4f) << c.name;
        // Vertices on the plane belong to both pieces. An edge lost or doubled there would show up
        // as an open edge.
        EXPECT_EQ(openEdges(r.pieces[0]), 0) << c.name;
        EXPECT_EQ(openEdges(r.pieces[1]), 0) << c.name;
    }
}

TEST(MeshSlicer, NothingIsCutWhenThereIsNothingToCut) {
    Mesh box = engine::procedural::box({1, 1, 1});
    Mesh empty;
    Mesh flat;  // one triangle of zero area
    // The three points lie on one line. The plane used with them, x = 1, passes through the middle
    // one, so the refusal cannot come from missing the mesh.
    flat.vertices = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    flat.indices = {0, 1, 2};
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        const Mesh* mesh;
        SlicePlane plane;
        const char* says;
    };
    // The box reaches from -0.5 to 0.5, so the planes at distance -0.5 and 0.5 only touch a face.
    // Touching counts as a miss, since one of the pieces would be empty.
    const Case cases[] = {
        {"plane above the box", &box, {{0, 1, 0}, -2}, "misses"},
        {"plane on the top face", &box, {{0, 1, 0}, -0.5f}, "misses"},
        {"plane on the bottom face", &box, {{0, 1, 0}, 0.5f}, "misses"},
        {"zero normal (a still blade)", &box, {{0, 0, 0}, 0}, "normal"},
        {"not-a-number normal", &box, {{nan, 1, 0}, 0}, "normal"},
        {"infinite distance", &box, {{0, 1, 0}, INFINITY}, "normal"},
        {"empty mesh", &empty, {{0, 1, 0}, 0}, "no triangles"},
        {"only degenerate triangles", &flat, {{1, 0, 0}, -1}, "no usable"},
    };
    for (const Case& c : cases) {
        engine::MeshSlices r = engine::sliceMesh(*c.mesh, c.plane);
        EXPECT_FALSE(r.cut()) << c.name;
        // Looks for a word of the message, so a case refused for a different reason than the
        // intended one fails too.
        EXPECT_NE(r.problem.find(c.says), std::string::npos) << c.name << ": " << r.problem;
        // A refused cut leaves both pieces empty and not half filled.
        EXPECT_TRUE(r.pieces[0].vertices.empty() && r.pieces[1].vertices.empty()) << c.name;
    }
}

TEST(MeshSlicer, DegenerateAndBrokenTrianglesAreLeftOutOfAGoodCut) {
    Mesh box = engine::procedural::box({1, 1, 1});
    // Taken before the two extra vertices go in: n is then the index of the first one, n + 1 that
    // of the second, and n + 7 lies past the end.
    const uint32_t n = static_cast<uint32_t>(box.vertices.size());
    box.vertices.push_back({0, 0, 0});
    box.vertices.push_back({std::nanf(""), 0, 0});
    // Four bad triangles: one with a repeated corner, one that is a single point, one with a
    // not-a-number corner and one with an index out of range.
    box.indices.insert(box.indices.end(), {0, 0, 1,  n, n, n,  0, 1, n + 1,  0, 1, n + 7});
    engine::MeshSlices r = engine::sliceMesh(box, {{0, 1, 0}, 0});
    ASSERT_TRUE(r.cut()) << r.problem;
    // Each of the four added triangles is counted once, and none of the box's own.
    EXPECT_EQ(r.droppedTriangles, 4);
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(openEdges(r.pieces[k]), 0);
        // The vertex that is not a number stays in the input's vertex list, but it must not be
        // copied into a piece.
        for (const Vec3& v : r.pieces[k].vertices) EXPECT_TRUE(std::isfinite(v.x + v.y + v.z));
    }
}

TEST(MeshSlicer, TheSameInputGivesTheSameBytes) {
    Mesh blob = engine::procedural::blob(0.5f, 24, 12, 0.3f, 9);
    // A tilted plane away from the centre, so that the cut points come from interpolation, where a
    // changed order of operations would show in the last bits.
    const SlicePlane p = SlicePlane::through({0.05f, -0.1f, 0.02f}, {0.2f, 1, 0.4f});
    engine::MeshSlices a = engine::sliceMesh(blob, p);
    engine::MeshSlices b = engine::sliceMesh(blob, p);
    ASSERT_TRUE(a.cut());
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(sameBytes(a.pieces[k], b.pieces[k]));
        EXPECT_EQ(a.capStart[k], b.capStart[k]);
    }
}

TEST(MeshSlicer, OpenMeshesAreCutWithoutACapWhereTheOutlineDoesNotClose) {
    // A sheet has a rim, so the plane x = -0.3 meets it in a line with two ends and not in a loop.
    // The cut still succeeds, with two pieces.
    Mesh sheet = engine::procedural::plane(2, 2, 4, 4);
    engine::MeshSlices r = engine::sliceMesh(sheet, {{1, 0, 0}, 0.3f});
    ASSERT_TRUE(r.cut());
    // Equal to the size of the index list: no cap triangles were added.
    EXPECT_EQ(r.capStart[0], r.pieces[0].indices.size());
    EXPECT_EQ(r.capStart[1], r.pieces[1].indices.size());
    EXPECT_GT(r.openOutlines, 0);
}

// ---- Scene objects ---------------------------------------------------------------------------

struct SliceObjects : gameplaytest::World {
    // The drawers and the marker receive the addresses of these two materials, so they are members
    // that outlive the body of each test.
    engine::Material stone{"Lit"};
    engine::Material capMat{"Unlit"};
    engine::SceneObject& prop(const std::string& name, Mesh mesh) {
        auto& o = make(name);
        // Position and scale differ from the defaults, so a piece that failed to take over the
        // transform would be noticed.
        o.transform().setPosition({1, 2, 3});
        o.transform().setLocalScale({2, 2, 2});
        o.addComponent<engine::MeshSlot>().sharedMesh = std::make_shared<Mesh>(std::move(mesh));
        o.addComponent<engine::MeshDrawer>().setSharedMaterial(&stone);
        auto& col = o.addComponent<engine::BoxVolume>();
        // The layer and mask differ from those the first test puts on its marker, which shows
        // where the pieces get theirs from.
        col.layer = 8;
        col.layerMask = 512;
        return o;
    }
};

TEST_F(SliceObjects, PiecesAreNewObjectsWithMeshMaterialColliderAndBody) {
    engine::SceneObject& box = prop("Crate", engine::procedural::box({1, 1, 1}));
    box.getComponent<engine::MeshDrawer>()->material()->SetColor("_Color", {0, 1, 0, 1});  // tinted own copy
    auto& marker = box.addComponent<engine::Cuttable>();
    marker.pieceLayer = 10;
    marker.pieceLayerMask = 1025;
    marker.pieceLifetime = 0.5f;
    // The plane is given in the object's own space. In the world this box spans x = 0 to 2, so a
    // world plane at x = -0.25 would miss it.
    engine::ObjectSlices r = engine::sliceObject(box, {{1, 0, 0}, 0.25f});
    ASSERT_TRUE(r.cut()) << r.problem;
    const char* names[] = {"Crate piece 1", "Crate piece 2"};
    for (int k = 0; k < 2; ++k) {
        engine::SceneObject* p = r.pieces[k].get();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->name(), names[k]);
        EXPECT_EQ(p->transform().position(), Vec3(1, 2, 3));
        EXPECT_EQ(p->transform().localScale(), Vec3(2, 2, 2));
        auto* slot = p->getComponent<engine::MeshSlot>();
        ASSERT_TRUE(slot && slot->sharedMesh);
        EXPECT_EQ(r.triangles[k], static_cast<int>(slot->sharedMesh->indices.size() / 3));
        auto* drawer = p->getComponent<engine::MeshDrawer>();
        ASSERT_NE(drawer, nullptr);
        // The colour must come from the box's tinted copy; the shared stone material was never
        // given it.
        EXPECT_EQ(drawer->renderMaterial()->GetColor("_Color"), engine::Color(0, 1, 0, 1));
        auto* vol = p->getComponent<engine::MeshVolume>();
        ASSERT_NE(vol, nullptr);
        // The same mesh object serves drawing and collision, not a second copy.
        EXPECT_EQ(vol->sharedMesh, slot->sharedMesh);
        EXPECT_EQ(vol->layer, 10);
        EXPECT_EQ(vol->layerMask, 1025);
        ASSERT_NE(p->getComponent<engine::PhysicsBody>(), nullptr);
        EXPECT_FALSE(p->getComponent<engine::PhysicsBody>()->isKinematic);
        EXPECT_EQ(p->getComponent<engine::Cuttable>(), nullptr);  // not cut again unless asked
    }
    // x = -0.25 splits the unit box 0.75 : 0.25, and the masses follow.
    EXPECT_NEAR(r.pieces[0]->getComponent<engine::PhysicsBody>()->mass, 0.75f, 1e-4f);
    // The masses add up to 1 and follow the volumes. The scale of 2 acts on both pieces alike and
    // does not change their shares.
    EXPECT_NEAR(r.pieces[1]->getComponent<engine::PhysicsBody>()->mass, 0.25f, 1e-4f);
    // The pieces go after their lifetime.
    frames(20);
    // The lifetime of 0.5 runs out between the 20th and the 40th frame, so the pieces are still
    // there now and gone at the next check.
    EXPECT_TRUE(r.pieces[0] && r.pieces[1]);
    frames(20);
    // The entries in r.pieces turn false once their objects are gone, so they can be tested after
    // the destruction.
    EXPECT_FALSE(r.pieces[0] || r.pieces[1]);
}

TEST_F(SliceObjects, ACapMaterialDrawsTheCutFaceAsAChild) {
    engine::SceneObject& ball = prop("Ball", engine::procedural::sphere(0.5f, 16, 8));
    ball.addComponent<engine::Cuttable>().capMaterial.ptr = &capMat;
    engine::ObjectSlices r = engine::sliceObject(ball, {{0, 1, 0}, 0.1f});
    ASSERT_TRUE(r.cut());
    for (int k = 0; k < 2; ++k) {
        // The cut face hangs below the piece as a child found by the name "Cap", so that name is
        // part of what callers rely on.
        engine::Transform* cap = r.pieces[k]->transform().find("Cap");
        ASSERT_NE(cap, nullptr);
        EXPECT_EQ(cap->object().getComponent<engine::MeshDrawer>()->renderMaterial(), &capMat);
        const Mesh& surface = *r.pieces[k]->getComponent<engine::MeshSlot>()->sharedMesh;
        const Mesh& face = *cap->object().getComponent<engine::MeshSlot>()->sharedMesh;
        // With a cap material the cut face moves out of the piece's own mesh into the child's. The
        // reported triangle count covers both, so only the sum matches.
        EXPECT_EQ(static_cast<int>((surface.indices.size() + face.indices.size()) / 3), r.triangles[k]);
    }
}

TEST_F(SliceObjects, AnObjectThatCannotBeCutStaysAloneAndTheReasonIsLogged) {
    engine::SceneObject& bare = make("Bare");
    engine::SceneObject& box = prop("Crate", engine::procedural::box({1, 1, 1}));
    engine::Log::setConsoleEnabled(false);
    // The counter is shared by the whole program, so it is set back before the two refused cuts
    // are counted.
    engine::Log::resetCounts();
    EXPECT_NE(engine::sliceObject(bare, {{0, 1, 0}, 0}).problem.find("no mesh"), std::string::npos);
    // The plane lies at y = -5, far below the box.
    engine::ObjectSlices missed = engine::sliceObject(box, {{0, 1, 0}, 5});
    EXPECT_FALSE(missed.cut());
    EXPECT_FALSE(missed.pieces[0] || missed.pieces[1]);
    // One warning for the object without a mesh and one for the plane that missed.
    EXPECT_EQ(engine::Log::warningCount(), 2);
    // A refused cut must not leave a half-made piece behind in the world.
    EXPECT_EQ(world->findObject("Crate piece 1"), nullptr);
}

} // namespace
