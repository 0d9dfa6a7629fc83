// The bubble cloud's per-frame rule and deflate routine, the rounding of inflation steps, and
// the foam pieces on the body.
#include <vector>

#include "gameplay/Bubbles.h"
#include "gameplay/Foam.h"
#include "gameplay/FoamDropPart.h"
#include "gameplay/Player.h"
#include "gameplay_fixture.h"
#include "platform/physics/PhysicsBody.h"

namespace {

using engine::Vec3;

TEST(BubbleRounding, TwoDecimalsTiesToEvenOnTheFloatsOwnValue) {
    struct Case { float in; float out; };
    const Case cases[] = {
        {0.125f, 0.12f},   // exactly a tie: to even
        {0.375f, 0.38f},   // exactly a tie: to even (up)
        {0.625f, 0.62f},
        {-0.125f, -0.12f},
        {0.135f, 0.14f},   // 0.135f is a little above 0.135
        {1.005f, 1.0f},    // 1.005f is a little below 1.005
        {2.5f, 2.5f},
        {0.0f, 0.0f},
    };
    // Compared exactly, with no tolerance: round2 must return the very float that the two-decimal
    // literal gives. For 0.125f that means 12.5 hundredths go to the even 12, and -0.125f mirrors
    // it.
    for (const Case& c : cases) EXPECT_EQ(Bubble::round2(c.in), c.out) << c.in;
}

// Fixture with the ring and the cloud as siblings under one parent and the bubbles as the cloud's
// children, so a test can move the ring without carrying the bubbles along. Call build() first:
// until then ring and cloud are null.
struct Cloud : gameplaytest::World {
    Bubbles* cloud = nullptr;
    engine::SceneObject* ring = nullptr;
    // In the order of the positions given to build(), which appends; a test that builds twice has
    // to clear it in between.
    std::vector<Bubble*> bubbles;

    void build(const std::vector<Vec3>& positions) {
        auto& ringParent = make("RingRoot");
        ring = &make("Ring", &ringParent);
        auto& co = make("Cloud", &ringParent);
        cloud = &co.addComponent<Bubbles>();
        cloud->Ring = ring;
        for (size_t i = 0; i < positions.size(); ++i) {
            auto& b = make("Bubble " + std::to_string(i), &co);
            // Placed before the first frame, because that is when a bubble records its startPos.
            b.transform().setLocalPosition(positions[i]);
            bubbles.push_back(&b.addComponent<Bubble>());
        }
        frame();  // first frame: bubbles init, the cloud collects them and takes its first reading
    }
    // Sets a height rather than adding a step, so repeating the same y counts as a still frame.
    void moveRing(float y) {
        ring->transform().setLocalPosition({0, y, 0});
        frame();
    }
    struct Snapshot {
        Vec3 scale, pos;
        float mult;
        // Member by member and exact, so "unchanged" leaves no room for a small drift.
        bool operator==(const Snapshot&) const = default;
    };
    Snapshot snap(const Bubble* b) const {
        return {b->transform().localScale(), b->transform().localPosition(), b->currentScale_Mult};
    }
};

TEST_F(Cloud, CollectsItsBubblesAndInitialisesThemOnTheFirstFrame) {
    build({{0.5f, 0.3f, 0.2f}, {-1, -0.5f, 0}});
    ASSERT_EQ(cloud->BubblesList.size(), 2u);
    for (Bubble* b : bubbles) {
        EXPECT_GE(b->StartScale(), 0.8f);
        EXPECT_LE(b->StartScale(), 2.0f);
    }
    EXPECT_EQ(bubbles[1]->startPos, Vec3(-1, -0.5f, 0));
}

TEST_F(Cloud, WithTheRingStillNoBubbleChanges) {
    build({{0.2f, 0.5f, 0.1f}, {0.1f, -0.3f, 0.4f}, {1.5f, 1.0f, 0}});
    std::vector<Snapshot> before;
    // Taken after build() has run its first frame, so initialisation does not count as a change.
    for (Bubble* b : bubbles) before.push_back(snap(b));
    frames(20);
    for (size_t i = 0; i < bubbles.size(); ++i) EXPECT_EQ(snap(bubbles[i]), before[i]) << i;
}

TEST_F(Cloud, RingMovementInflatesNearBubblesAndFeedsToUpAndToDown) {
    build({{0.2f, 0.5f, 0.1f}, {0.1f, -0.6f, 0.3f}});
    float m0 = bubbles[0]->currentScale_Mult, m1 = bubbles[1]->currentScale_Mult;
    // Odd steps go to 0.01 and even ones to -0.01: after the first move the ring travels 0.02 a
    // frame, reversing each time, which feeds both directions.
    for (int i = 1; i <= 10; ++i) moveRing(i % 2 ? 0.01f : -0.01f);
    EXPECT_GT(bubbles[0]->currentScale_Mult, m0);
    EXPECT_GT(bubbles[1]->currentScale_Mult, m1);
    EXPECT_GT(bubbles[0]->transform().localScale().x, 0.0f);
    EXPECT_GT(cloud->ToUp(), 0.2f);
    EXPECT_GT(cloud->ToDown(), 0.2f);
    EXPECT_LE(cloud->ToUp(), 1.0f);
}

TEST_F(Cloud, ABubbleOutsideTheDiamondIsNeitherGrownNorMovedButShrinksWhileDeflating) {
    build({{3.0f, 0.0f, 1.0f}});
    Bubble* b = bubbles[0];
    b->currentScale_Mult = 0.6f;
    frame();
    // Taken one frame after the multiplier was set by hand, so only the ring's movement lies
    // between the two snapshots.
    Snapshot before = snap(b);
    for (int i = 1; i <= 10; ++i) moveRing(i % 2 ? 0.02f : -0.02f);
    EXPECT_EQ(snap(b), before);
    cloud->GateIn();
    frame();
    // A frame of 1/60 s at 0.75 a second takes off 0.0125, and the scale lags by that step: a
    // stored 0.5875 goes with a scale of 0.6 times StartScale.
    EXPECT_LT(b->currentScale_Mult, 0.6f);
    // Set at once from the multiplier (as it stood before this frame's deflate step).
    EXPECT_NEAR(b->transform().localScale().x, b->StartScale() * (b->currentScale_Mult + 0.75f / 60), 1e-5f);
    EXPECT_EQ(b->transform().localPosition(), before.pos);
}

TEST_F(Cloud, AFullyInflatedBubbleStopsInflatingButStillGrowsToItsTarget) {
    build({{0.0f, 0.3f, 0.0f}});
    Bubble* b = bubbles[0];
    b->currentScale_Mult = 1.0f;
    for (int i = 1; i <= 10; ++i) moveRing(i % 2 ? 0.01f : -0.01f);
    EXPECT_EQ(b->currentScale_Mult, 1.0f);
    EXPECT_GT(b->transform().localScale().x, 0.0f);
}

TEST_F(Cloud, IsFoamsAliveComesBackOneSecondAfterTheDeflateEndsEvenIfNeverCleared) {
    build({});
    cloud->IsFoamsAlive = false;  // as if something had cleared it
    cloud->GateIn();             // 1 / 0.75 s of deflating, then one second
    // Deflating lasts 1 / 0.75 s, or 80 frames, and the wait another 60, so the flag is due near
    // frame 140: still false at 130, back by 145.
    frames(130);
    EXPECT_FALSE(cloud->IsFoamsAlive);
    frames(15);
    EXPECT_TRUE(cloud->IsFoamsAlive);
}

TEST_F(Cloud, DeflatingClearsTheFlagOnceTenBubblesHaveEmptied) {
    struct Case { int bubbles; bool cleared; };
    // Four bubbles empty once each within a routine: not enough; twelve are.
    const Case cases[] = {{4, false}, {12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bubbles);
        // Each case gets a fresh world. The old Bubble pointers belong to the previous one, so the
        // list is emptied before build() refills it.
        TearDown();
        SetUp();
        bubbles.clear();
        std::vector<Vec3> pos(static_cast<size_t>(c.bubbles), Vec3(5, 0, 0));  // outside: never inflated
        build(pos);
        // At 0.0125 a frame, 0.05 is gone in about four frames, well inside the 80-frame routine.
        for (Bubble* b : bubbles) b->currentScale_Mult = 0.05f;
        cloud->GateIn();
        bool everCleared = false;
        for (int i = 0; i < 100; ++i) {
            frame();
            // Sampled after each frame, so a clearing counts even if the flag were set again
            // before the loop ends.
            everCleared = everCleared || !cloud->IsFoamsAlive;
        }
        EXPECT_EQ(everCleared, c.cleared);
        frames(60);
        EXPECT_TRUE(cloud->IsFoamsAlive);
    }
}

// ---- Foam ------------------------------------------------------------------------------------

TEST_F(Cloud, FoamGrowsWithTAndFallsOffTheBodyWhenFullyGrown) {
    // The piece hangs two levels down because dropping moves it from the player to the player's
    // own parent.
    auto& track = make("Track");
    auto& po = make("Player", &track);
    po.addComponent<Player>();
    auto& piece = make("FoamPiece", &po);
    piece.transform().setLocalPosition({0.3f, 1, 0});
    auto& noise = make("Noise", &piece).addComponent<engine::CellularNoiseDeformer>();
    auto& foam = piece.addComponent<Foam>();
    foam.Noise = &noise;
    auto& body = piece.addComponent<engine::PhysicsBody>();
    body.isKinematic = true;
    foam.t = 0.5f;
    frame();
    EXPECT_EQ(piece.transform().localScale(), Vec3(1, 0.5f, 0.5f));
    EXPECT_EQ(piece.transform().parent(), &po.transform());
    EXPECT_NEAR(noise.offset.x, -0.005f, 1e-7f);
    foam.SetLocalPos({0.2f, 1, 0});
    EXPECT_EQ(piece.transform().localPosition(), Vec3(0.2f, 1, 0));
    foam.t = 1;
    // Moves the piece's world position away from its local one. Dropping must keep the world
    // position; keeping the local one instead would make the piece jump back by 5 in z.
    po.transform().setPosition({0, 0, 5});
    Vec3 world = piece.transform().position();
    frame();
    EXPECT_TRUE(foam.IsDropped());
    EXPECT_EQ(piece.transform().parent(), &track.transform());
    EXPECT_NEAR(glm::distance(piece.transform().position(), world), 0.0f, 1e-5f);
    EXPECT_FALSE(body.isKinematic);
    foam.SetLocalPos({9, 9, 9});
    EXPECT_NE(piece.transform().localPosition(), Vec3(9, 9, 9));
    float ox = noise.offset.x;
    frame();
    EXPECT_EQ(noise.offset.x, ox) << "a dropped piece no longer drifts";
}

TEST_F(Cloud, FoamDropPartHidesThePartsWhoseDrawIsFiftyOneOrMore) {
    auto& drop = make("Drop");
    // Kept inactive while Parts is filled, so that the draws happen on activation, with the list
    // complete and the seed set.
    drop.setActive(false);
    std::vector<engine::SceneObject*> parts;
    auto& fdp = drop.addComponent<FoamDropPart>();
    for (int i = 0; i < 8; ++i) {
        parts.push_back(&make("Part " + std::to_string(i), &drop));
        fdp.Parts.emplace_back(parts.back());
    }
    engine::Random::seed(77);
    // Same seed as the shared generator, so it predicts the draws as long as the component takes
    // exactly one per part, in list order; an extra draw would shift the rest. A 50 leaves a part
    // shown, a 51 hides it.
    engine::RandomGenerator mirror(77);
    drop.setActive(true);
    for (auto* p : parts) EXPECT_EQ(p->ownActive(), mirror.range(0, 100) < 51) << p->name();
}

} // namespace
