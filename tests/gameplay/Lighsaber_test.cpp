// The blade: the 12-vertex trail table and its ring buffer, a still blade, the cut plane in the
// object's frame turned upwards, the push with the unturned normal, and a cut through physics.
#include "gameplay/Lighsaber.h"
#include "gameplay_fixture.h"
#include "platform/core/trace.h"
#include "platform/mesh/Cuttable.h"
#include "platform/render/MeshSlot.h"
#include "platform/mesh/procedural.h"
#include "platform/physics/BoxVolume.h"
#include "platform/physics/PhysicsBody.h"
#include "platform/render/MeshDrawer.h"

namespace {

using engine::Vec3;

struct Blade : gameplaytest::World {
    engine::Material steel{"Lit"}, trail{"Transparent"};
    engine::SceneObject *root = nullptr, *tip = nullptr, *base = nullptr, *trailObj = nullptr;
    Lighsaber* saber = nullptr;
    Lighsaber& build(int frames = 3) {
        root = &make("Blade");
        root->setActive(false);
        root->addComponent<engine::MeshDrawer>().setSharedMaterial(&steel);
        tip = &make("Tip", root);
        tip->transform().setLocalPosition({0, -1, 0});
        base = &make("Base", root);
        trailObj = &make("Trail");
        trailObj->transform().setPosition({5, 5, 5});
        trailObj->addComponent<engine::MeshDrawer>().setSharedMaterial(&trail);
        saber = &root->addComponent<Lighsaber>();
        saber->_blade.reset(root);
        saber->_tip.reset(tip);
        saber->_base.reset(base);
        saber->_meshParent.reset(trailObj);
        saber->_trailFrameLength = frames;
        saber->_colour = {0, 1, 0, 1};
        root->setActive(true);
        return *saber;
    }
};

TEST_F(Blade, TrailWritesTwelveVerticesAFrameAndWrapsAfterItsLength) {
    Lighsaber& s = build(3);
    frame();  // first frame: buffers; the late hook writes frame 0
    EXPECT_EQ(s.TrailVertices().size(), 36u);
    EXPECT_EQ(trailObj->transform().position(), Vec3(0));
    EXPECT_EQ(trailObj->getComponent<engine::MeshDrawer>()->renderMaterial()->GetColor("Color_8F0C0815"),
              engine::Color(0, 1, 0, 1));
    EXPECT_EQ(root->getComponent<engine::MeshDrawer>()->renderMaterial()->GetColor("Color_AF2E1BB"),
              engine::Color(0, 1, 0, 1));
    Vec3 pt = tip->transform().position(), pb = base->transform().position();
    for (int f = 1; f <= 3; ++f) {
        root->transform().setPosition({static_cast<float>(f), 0, 0});
        frame();
        const int at = f % 3 * 12;  // frames 0, 1, 2, then the fourth writes 0..11 again
        const Vec3 B = base->transform().position(), T = tip->transform().position();
        const Vec3 want[12] = {B, T, pt, B, pt, T, pt, B, pb, pt, pb, B};
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(s.TrailVertices()[at + i], want[i]) << "frame " << f << " vertex " << i;
            EXPECT_EQ(s.TrailTriangles()[at + i], at + i);
        }
        EXPECT_EQ(s.TrailMesh()->vertices, s.TrailVertices());
        EXPECT_EQ(s.TrailMesh()->indices.size(), 36u);
        pt = T;
        pb = B;
    }
    EXPECT_EQ(s.FrameCount(), 12);
}

TEST_F(Blade, AStillBladeDrawsOnlyZeroAreaTriangles) {
    Lighsaber& s = build(2);
    frames(4);
    const auto& v = s.TrailVertices();
    for (size_t i = 0; i + 2 < v.size(); i += 3)
        EXPECT_EQ(glm::length(glm::cross(v[i + 1] - v[i], v[i + 2] - v[i])), 0.0f) << i;
}

TEST_F(Blade, TheTrailsBoundsStayAtTheBladeBeforeItsFramesAreWritten) {
    Lighsaber& s = build(4);
    root->transform().setPosition({40, 3, 60});
    frame();  // one of four frames written
    const engine::Bounds b = s.TrailMesh()->bounds();
    EXPECT_GT(b.min.x, 30.0f);  // nothing left at the world's origin
    EXPECT_GT(b.min.z, 50.0f);
}

TEST_F(Blade, ThePlaneIsBuiltInTheObjectsFrameAndTurnedUpwards) {
    auto& target = make("Target");
    target.transform().setPosition({0, 2, 0});
    target.transform().setLocalEulerAngles({0, 0, 90});  // local x is world y
    target.transform().setLocalScale({2, 2, 2});
    struct Case { Vec3 enterTip, enterBase, exitTip; Vec3 localNormal; bool flipped; };
    // Sweeps in the world xz plane (normal ±y): in the turned object that is local ±x.
    const Case cases[] = {
        {{-1, 2, 0}, {-1, 2, 1}, {1, 2, 0}, {1, 0, 0}, false},
        {{1, 2, 0}, {1, 2, 1}, {-1, 2, 0}, {-1, 0, 0}, false},
        // World normal along x is local -y: turned upwards.
        {{0, 1, 0}, {0, 1, -1}, {0, 3, 0}, {0, -1, 0}, true},
    };
    for (const Case& c : cases) {
        Lighsaber::Cut cut = Lighsaber::planeFor(target.transform(), c.enterTip, c.enterBase, c.exitTip);
        EXPECT_NEAR(glm::length(cut.localNormal - c.localNormal), 0, 1e-5f);
        // A level normal may come out with a hair of -y and be turned: the same plane either way.
        Vec3 want = c.flipped ? -c.localNormal : c.localNormal;
        if (c.flipped) EXPECT_NEAR(glm::length(cut.plane.normal - want), 0, 1e-5f);
        else EXPECT_NEAR(std::fabs(glm::dot(cut.plane.normal, want)), 1, 1e-5f);
        EXPECT_GE(cut.plane.normal.y, -1e-6f);
        // The plane holds the entry tip, in local coordinates.
        EXPECT_NEAR(cut.plane.side(target.transform().inverseTransformPoint(c.enterTip)), 0, 1e-5f);
    }
    // A blade that did not move: zero normal, which the slicer refuses.
    Lighsaber::Cut still = Lighsaber::planeFor(target.transform(), {0, 2, 0}, {0, 2, 1}, {0, 2, 0});
    EXPECT_EQ(still.localNormal, Vec3(0));
    EXPECT_FALSE(engine::sliceMesh(engine::procedural::box({1, 1, 1}), still.plane).cut());
}

// A prop on the cuttable layer, a blade volume that meets only that layer, driven through it.
struct BladeCut : Blade {
    engine::SceneObject* prop = nullptr;
    void setUpCut(bool marked) {
        Lighsaber& s = build(3);
        s._forceAppliedToCut = 3;
        auto& vol = root->addComponent<engine::BoxVolume>();
        vol.isTrigger = true;
        vol.size = {0.2f, 2, 0.2f};
        vol.layer = 9;
        vol.layerMask = 1 << 8;
        auto& body = root->addComponent<engine::PhysicsBody>();
        body.isKinematic = true;
        body.useGravity = false;
        root->transform().setPosition({-2, 1, 0});
        prop = &make("Crate");
        prop->transform().setPosition({0, 0.5f, 0});
        prop->addComponent<engine::MeshSlot>().sharedMesh = std::make_shared<engine::Mesh>(engine::procedural::box({1, 1, 1}));
        prop->addComponent<engine::MeshDrawer>();
        auto& pv = prop->addComponent<engine::BoxVolume>();
        pv.layer = 8;
        pv.layerMask = 1 << 9;
        if (marked) prop->addComponent<engine::Cuttable>().pieceLifetime = 0;
    }
    void sweep() {
        for (int i = 0; i <= 40; ++i) {
            root->transform().setPosition({-2 + 0.1f * i, 1, 0});
            frame();
        }
    }
};

TEST_F(BladeCut, AMarkedObjectIsCutDestroyedAndTheSecondPiecePushed) {
    setUpCut(true);
    engine::Trace::captureInMemory(true);
    engine::Trace::clearCaptured();
    engine::Ref<engine::SceneObject> crate(prop);
    sweep();
    engine::Trace::captureInMemory(false);
    EXPECT_FALSE(crate);
    EXPECT_EQ(saber->CutCount(), 1);
    auto* first = world->findObject("Crate piece 1");
    auto* second = world->findObject("Crate piece 2");
    ASSERT_TRUE(first && second);
    // Swept along x with the blade upright in y: the plane is z = 0, normal ±z, no flip.
    auto* b1 = first->getComponent<engine::PhysicsBody>();
    auto* b2 = second->getComponent<engine::PhysicsBody>();
    EXPECT_GT(b2->velocity.y, 3.0f);  // (n + up × 3) / 0.5 kg, less a little gravity
    // The unit normal's part, unscaled (the two halves then push each other a little).
    EXPECT_NEAR(std::fabs(b2->velocity.z), 2.0f, 0.3f);
    EXPECT_LT(b1->velocity.y, 0.5f);
    std::string slice;
    for (const std::string& line : engine::Trace::captured())
        if (line.find("\"ev\":\"slice\"") != std::string::npos) slice = line;
    EXPECT_NE(slice.find("\"obj\":\"Crate\""), std::string::npos) << slice;
    EXPECT_NE(slice.find("\"piece1\":\"Crate piece 1\",\"tris1\":"), std::string::npos) << slice;
    EXPECT_NE(slice.find("\"piece2\":\"Crate piece 2\",\"tris2\":"), std::string::npos) << slice;
}

TEST_F(BladeCut, AnObjectPassingThroughAStillBladeStaysWholeAndTheBladeCarriesOn) {
    setUpCut(true);
    engine::Log::setConsoleEnabled(false);
    engine::Log::resetCounts();
    root->transform().setPosition({0, 1, 0});
    for (int i = 0; i <= 40; ++i) {
        prop->transform().setPosition({0, 0.5f, -2 + 0.1f * i});  // through the blade, which stays put
        frame();
    }
    EXPECT_EQ(saber->CutCount(), 0);
    EXPECT_FALSE(prop->isDestroyed());
    EXPECT_EQ(engine::Log::warningCount(), 1);  // the slicer says why it did not cut
    // The blade still cuts what it sweeps through afterwards.
    prop->transform().setPosition({0, 0.5f, 0});
    sweep();
    EXPECT_EQ(saber->CutCount(), 1);
}

TEST_F(BladeCut, AnUnmarkedObjectAndOneOnAnotherLayerStayWhole) {
    setUpCut(false);
    sweep();
    EXPECT_EQ(saber->CutCount(), 0);
    EXPECT_FALSE(prop->isDestroyed());
    prop->addComponent<engine::Cuttable>();
    prop->getComponent<engine::BoxVolume>()->layer = 0;  // the blade's mask leaves it out
    sweep();
    EXPECT_EQ(saber->CutCount(), 0);
    EXPECT_FALSE(prop->isDestroyed());
}

} // namespace
