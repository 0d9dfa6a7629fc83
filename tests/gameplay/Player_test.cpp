// The player's run: the slide input (anchor, clamp, release), the drop counter, the foam drop's
// random draws, the gate pulse, the finish sequence and the wringing phase.
#include <string>
#include <vector>

#include "gameplay/Player.h"
#include "gameplay_fixture.h"
#include "platform/physics/PhysicsBody.h"

namespace {

using engine::Vec3;

// Drives a Player through a small scene frame by frame and compares the result with figures worked
// out by hand. SetUp builds the chain Track, Player, Container, Ring and fixes the settings those
// figures rest on. A test then starts the level or calls toFinishPhase, moves the pointer, steps
// frames, and reads back the player, the ring or the foam bodies. A pointer action shows its
// effect only after the next frame. Before StartLevel or Finish, a held pointer changes nothing.
struct PlayerRun : gameplaytest::World {
    Player* player = nullptr;
    engine::SceneObject* container = nullptr;
    engine::SceneObject* ring = nullptr;

    // The base SetUp goes first because make() needs its world. The three pointers are set again
    // here, so a test that rebuilds the world must read them afresh.
    void SetUp() override {
        World::SetUp();
        auto& track = make("Track");
        auto& po = make("Player", &track);
        container = &make("Container", &po);
        ring = &make("Ring", container);
        player = &po.addComponent<Player>();
        player->Ring = ring;
        player->Container = container;
        // Expected values below depend on these: a finger move of 0.1 gives an offset of 0.3, and
        // 200 frames at 0.1 give z = 20.
        player->Speed = 0.1f;
        player->Height = 1;
        player->SlideSensitivity = 3;
        // The file name carries the running test's name, so tests do not share a template. Mass 1
        // without gravity or drag leaves a drop's velocity equal to force times step time.
        player->FoamIns.path = writeTemplate(
            "drop_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".template.json",
            R"({"root": {"name": "Drop", "components": [
                {"type": "PhysicsBody", "fields": {"mass": 1, "useGravity": false, "drag": 0, "angularDrag": 0}}]}})");
    }
    // Finds drops by the root name in the template plus its PhysicsBody; changing either there
    // makes this return 0.
    int dropCount() const {
        int n = 0;
        for (auto* o : world->findAll<engine::PhysicsBody>()) n += o->object().name() == "Drop";
        return n;
    }
    // Runs until the finish sequence has handed over to the wringing phase.
    void toFinishPhase() {
        player->Finish();
        // The cap of 200 frames turns a finish that never completes into a failed assertion
        // instead of an endless loop.
        for (int i = 0; i < 200 && !player->IsFinishPhase(); ++i) frame();
        ASSERT_TRUE(player->IsFinishPhase());
    }
};

// A script of pointer actions, each followed by one frame, and the offset expected after it.
struct SlideStep {
    char op;  // 'p' press at y, 'm' move to y, 'r' release (y ignored)
    float y;
    float offset;
};
struct SlideCase {
    const char* name;
    float height;
    std::vector<SlideStep> steps;
};

TEST_F(PlayerRun, SlideInputKeepsTheOffsetOnPressClampsWithoutMovingTheAnchorAndHoldsOnRelease) {
    // With sensitivity 3, offset = offset at press + 3 * (pointer - press point), clamped to plus
    // or minus height. In the fourth case 0.5 gives 1.5, held at 1, and 0.4 gives 1.2, still 1;
    // only 0.3 gives 0.9. An anchor that moved with the clamp would already give 0.7 at 0.4.
    const std::vector<SlideCase> cases = {
        {"finger up 0.1 moves the ring 0.3", 1, {{'p', 0.2f, 0}, {'m', 0.3f, 0.3f}}},
        {"a new press keeps 0.5, then 0.1 up adds 0.3",
         1, {{'p', 0, 0}, {'m', 0.5f / 3, 0.5f}, {'r', 0, 0.5f}, {'p', 0.9f, 0.5f}, {'m', 1.0f, 0.8f}}},
        {"the sum is clamped to the height", 0.6f, {{'p', 0, 0}, {'m', 0.5f / 3, 0.5f}, {'r', 0, 0.5f}, {'p', -0.5f, 0.5f},
                                                   {'m', -0.4f, 0.6f}}},
        {"past the limit the anchor stays: back within range only when the finger is",
         1, {{'p', 0, 0}, {'m', 0.5f, 1}, {'m', 0.4f, 1}, {'m', 0.3f, 0.9f}, {'m', -0.5f, -1}}},
        {"released, the ring keeps its offset wherever the pointer goes",
         1, {{'p', 0, 0}, {'m', 0.1f, 0.3f}, {'r', 0, 0.3f}, {'m', 0.9f, 0.3f}, {'m', -0.9f, 0.3f}}},
    };
    for (const SlideCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each case tears down first and starts with
        // a new player at offset 0. The framework's own TearDown then ends the last case.
        TearDown();
        SetUp();
        player->Height = c.height;
        player->StartLevel();
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const SlideStep& s = c.steps[i];
            if (s.op == 'p') press(s.y);
            else if (s.op == 'm') pointerAt(s.y);
            else release();
            frame();
            EXPECT_NEAR(player->SlideOffset(), s.offset, 1e-5f) << "step " << i;
        }
    }
}

TEST_F(PlayerRun, TheRingFollowsAThirdOfTheWayPerFrame) {
    player->StartLevel();
    press(0);
    frame();
    pointerAt(0.1f);  // offset 0.3
    frame();
    // The ring covers a third of the remaining gap: 0.3 / 3 = 0.1, then (0.3 - 0.1) / 3 = 0.0667
    // more.
    EXPECT_NEAR(ring->transform().localPosition().y, 0.1f, 1e-6f);
    frame();
    EXPECT_NEAR(ring->transform().localPosition().y, 0.1f + 0.2f / 3, 1e-6f);
}

TEST_F(PlayerRun, BeforeTheStartAHeldPointerMovesNothingAndNothingDrops) {
    press(0);
    frame();
    for (int i = 0; i < 100; ++i) {
        // The pointer swings so that a ring that did respond would move and count down; the
        // counter must still hold its starting 60.
        pointerAt(i % 2 ? 0.3f : -0.3f);
        frame();
    }
    EXPECT_EQ(ring->transform().localPosition().y, 0.0f);
    EXPECT_EQ(player->transform().position().z, 0.0f);
    EXPECT_EQ(player->CountToDrop(), 60);
    EXPECT_EQ(dropCount(), 0);
}

TEST_F(PlayerRun, TheBodyStepsForwardBySpeedEveryFrameAndStillRingDropsNothing) {
    player->StartLevel();
    frames(200);
    // Speed is a distance per frame, not per second: 200 * 0.1 = 20.
    EXPECT_NEAR(player->transform().position().z, 20.0f, 1e-3f);
    EXPECT_EQ(player->CountToDrop(), 60);
    EXPECT_EQ(dropCount(), 0);
}

TEST_F(PlayerRun, TheFirstDropComesAfterSixtyFramesOfRingMovement) {
    player->StartLevel();
    press(0);
    frame();  // pressed where the anchor is: the ring does not move yet
    // Swinging between offsets 0.6 and -0.6 keeps the ring from settling, so every pass counts as
    // a moving frame: 60 - 59 leaves 1.
    for (int i = 1; i <= 59; ++i) {
        pointerAt(i % 2 ? 0.2f : -0.2f);
        frame();
    }
    EXPECT_EQ(player->CountToDrop(), 1);
    EXPECT_EQ(dropCount(), 0);
    // Released, the ring still glides towards its offset: the 60th moving frame.
    release();
    pointerAt(0.2f);
    frame();
    EXPECT_EQ(dropCount(), 1) << "the 60th moving frame drops";
    // The drop has just drawn a new interval, so the counter is back between 20 and 60.
    EXPECT_GE(player->CountToDrop(), 20);
    EXPECT_LE(player->CountToDrop(), 60);
}

TEST_F(PlayerRun, FoamDropDrawsIntervalRotationAndPushInThatOrder) {
    player->StartLevel();
    // Seeded after StartLevel, so nothing drawn earlier can shift the sequence. The mirror makes
    // the same draws from the same seed; its lines must keep the player's order, or every later
    // value differs.
    engine::Random::seed(42);
    engine::RandomGenerator mirror(42);
    const int interval = static_cast<int>(mirror.range(20.0f, 60.0f));
    const float a = mirror.range(0.0f, 10.0f), b = mirror.range(0.0f, 10.0f), c = mirror.range(0.0f, 10.0f);
    const float x = mirror.range(-1.0f, 1.0f), y = mirror.range(0.0f, 1.0f), f = mirror.range(1000.0f, 1700.0f);
    press(0);
    frame();
    // The drop falls on the 60th and last pass, so the counter still holds the undiminished
    // interval.
    for (int i = 1; i <= 60; ++i) {
        pointerAt(i % 2 ? 0.2f : -0.2f);
        frame();
    }
    ASSERT_EQ(dropCount(), 1);
    EXPECT_EQ(player->CountToDrop(), interval);
    engine::PhysicsBody* body = nullptr;
    for (auto* r : world->findAll<engine::PhysicsBody>()) body = r;
    ASSERT_NE(body, nullptr);
    // The rotation is the quaternion (w 0, a, b, c) normalised, which is a half turn about the
    // axis (a, b, c).
    float len = std::sqrt(a * a + b * b + c * c);
    engine::Quat q = body->transform().localRotation();
    EXPECT_NEAR(q.w, 0, 1e-6f);
    EXPECT_NEAR(q.x, a / len, 1e-5f);
    EXPECT_NEAR(q.y, b / len, 1e-5f);
    EXPECT_NEAR(q.z, c / len, 1e-5f);
    // A force over one 0.02 s step on a body of mass 1.
    for (int i = 0; i < 3 && body->velocity == Vec3(0); ++i) frame();
    EXPECT_NEAR(body->velocity.x, x * f * 0.02f, 1e-2f);
    EXPECT_NEAR(body->velocity.y, y * f * 0.02f, 1e-2f);
    EXPECT_EQ(body->velocity.z, 0.0f);
}

TEST_F(PlayerRun, GateSpawnsFoamAtThePointWithoutTurnOrPushOrDraws) {
    auto& point = make("Point");
    point.transform().setPosition({1, 2, 3});
    engine::Random::seed(5);
    // The first number seed 5 yields. If the shared generator still returns it after SpawnFoam,
    // the spawn took no draw.
    uint32_t before = engine::RandomGenerator(5).nextU32();
    player->SpawnFoam(&point);
    ASSERT_EQ(dropCount(), 1);
    auto* body = world->findAll<engine::PhysicsBody>().back();
    EXPECT_EQ(body->transform().position(), Vec3(1, 2, 3));
    EXPECT_EQ(body->transform().rotation(), engine::Quat(1, 0, 0, 0));
    // The drop hangs beside the player under the track, not under the player, so it is not carried
    // along.
    EXPECT_EQ(body->transform().parent(), player->transform().parent());
    EXPECT_EQ(engine::Random::shared().nextU32(), before);
}

TEST_F(PlayerRun, GatePulseFollowsTheCurveForOneAndAHalfSecondsThenRests) {
    auto& d1 = make("GateOn1").addComponent<engine::BulgeDeformer>();
    auto& d2 = make("GateOn2").addComponent<engine::BulgeDeformer>();
    player->GateOn_Deformer1 = &d1;
    player->GateOn_Deformer2 = &d2;
    // A curve that stays at 1 makes the factor a flat 0.4 during the pulse, so only its end can
    // change the value.
    player->OnGate_Curve = engine::ValueCurve::Constant(0, 1, 1);
    player->GateIn();
    EXPECT_FLOAT_EQ(d1.factor, 0.4f);
    // At sixty frames a second, 88 frames are 1.47 s, just inside the pulse, and 92 are 1.53 s,
    // just past it.
    frames(88);
    EXPECT_FLOAT_EQ(d2.factor, 0.4f);
    frames(4);
    EXPECT_EQ(d1.factor, 0.0f);
    EXPECT_EQ(d2.factor, 0.0f);
}

TEST_F(PlayerRun, FinishStopsTheBodyRaisesTheRingTurnsTheContainerAndResetsTheAnchor) {
    player->StartLevel();
    press(0);
    frame();
    pointerAt(0.1f);
    // Thirty frames bring the smoothed offset close to its target of 0.3, so the zeros checked
    // after the finish show a real reset.
    frames(30);
    ASSERT_GT(player->SmoothedOffset(), 0.2f);
    const float zAtFinish = player->transform().position().z;
    const float ringY = ring->transform().localPosition().y;
    toFinishPhase();
    EXPECT_EQ(player->transform().position().z, zAtFinish);
    EXPECT_FALSE(player->IsGoing());
    // About two thirds of a second at a fixed 0.01 per frame.
    EXPECT_NEAR(ring->transform().localPosition().y, ringY + 0.4f, 0.011f);
    EXPECT_NEAR(container->transform().localEulerAngles().z, 90.0f, 2.0f);
    EXPECT_EQ(player->SlideOffset(), 0.0f);
    EXPECT_EQ(player->SmoothedOffset(), 0.0f);
    // The pointer still held since before is now measured from the screen's centre.
    frame();
    EXPECT_NEAR(player->SlideOffset(), 0.3f, 1e-5f);
}

TEST_F(PlayerRun, WringingSqueezesTheContainerToNothingAtOffsetFifteenHundredths) {
    auto& twist = make("Twist").addComponent<engine::TwistDeformer>();
    // Switched off here so that the check after toFinishPhase proves the finish itself turns the
    // twist on.
    twist.object().setActive(false);
    player->Twist_Deform = &twist;
    struct Case { float offset; float scaleX; };
    // The x scale is 1 - |offset| / 0.15, so the sign of the offset does not matter, and past 0.15
    // it turns negative: 0.3 gives 1 - 2 = -1.
    const Case cases[] = {{0, 1}, {0.075f, 0.5f}, {0.15f, 0}, {-0.15f, 0}, {0.3f, -1}};
    toFinishPhase();
    EXPECT_TRUE(twist.object().ownActive());
    press(0);
    frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // Dividing by the sensitivity of 3 makes the target equal c.offset, as the press was at 0
        // with offset 0. Cases follow on from one another without a reset; 80 frames let the
        // smoothing close the gap.
        pointerAt(c.offset / 3);
        frames(80);
        EXPECT_NEAR(player->SmoothedOffset(), c.offset, 1e-4f);
        EXPECT_NEAR(container->transform().localScale().x, c.scaleX, 1e-3f);
        // The two ends turn in opposite directions: an offset of 0.15 gives 405 and -405 degrees.
        EXPECT_NEAR(twist.startAngle, c.offset * 10 * 270, 0.1f);
        EXPECT_NEAR(twist.endAngle, -c.offset * 10 * 270, 0.1f);
    }
}

TEST_F(PlayerRun, InTheFinishPhaseFoamDropsEveryFourToTwelveFramesWithTheFingerStill) {
    toFinishPhase();
    std::vector<int> dropFrames;
    // Counts from here, so drops already present when the phase begins are not taken for new ones.
    int last = dropCount();
    for (int i = 0; i < 300; ++i) {
        frame();
        if (dropCount() != last) dropFrames.push_back(i);
        last = dropCount();
    }
    // Gaps of at most 12 frames give about 25 drops in 300, so 20 leaves some room and ensures the
    // loop below has gaps to check.
    ASSERT_GE(dropFrames.size(), 20u);
    for (size_t i = 1; i < dropFrames.size(); ++i) {
        EXPECT_GE(dropFrames[i] - dropFrames[i - 1], 4);
        EXPECT_LE(dropFrames[i] - dropFrames[i - 1], 12);
    }
}

} // namespace
