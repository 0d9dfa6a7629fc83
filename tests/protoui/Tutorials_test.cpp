// The three tutorial overlays: the slide overlay's level rule and swing, the swerve
// figure-eight and the swipe push-and-rest cycle at sampled times.
#include <cmath>

#include "../screens/screens_fixture.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectLayout.h"
#include "protoui/ScreenTutorialSlide.h"
#include "screens/StartView.h"
#include "protoui_fixture.h"

namespace {

using namespace protouitest;
constexpr double kPi = 3.14159265358979323846;

TEST_F(KitFixture, SlideSwingsAlongItsAxisWithTheGameClock) {
    spawnKit();
    auto* slide = part<ScreenTutorialSlide>();
    slide->speed = 2;
    slide->amplitude = 100;
    slide->axis = {0, 1, 0};
    struct Case {
        double time;
        float y;
    };
    const Case cases[] = {{0, 0}, {kPi / 4, 100}, {kPi / 2, 0}, {3 * kPi / 4, -100}, {kPi / 12, 50}};
    for (const Case& c : cases) {
        engine::Vec3 p = slide->offsetAt(c.time);
        EXPECT_NEAR(p.y, c.y, 1e-3f) << c.time;
        EXPECT_EQ(p.x, 0);
    }
    kit->ShowTutorial(TutorialType::Slide);
    EXPECT_EQ(slide->tutorialText->getText(), "Slide to MOVE") << "no game in this world: the first-level text";
    frames(20);
    engine::Vec3 at = slide->target->transform().localPosition();
    EXPECT_NEAR(at.y, slide->offsetAt(world->time().time).y, 1e-3f);
    EXPECT_NE(at.y, 0);
}

TEST_F(KitFixture, SwerveRunsAFigureEightAroundWhereTheTargetWasPlaced) {
    spawnKit();
    auto* swerve = part<ScreenTutorialSwerve>();
    swerve->radius = 100;
    swerve->speed = 1;
    const engine::Vec2 c{10, 20};
    struct Case {
        double t;
        engine::Vec2 p;
    };
    const float s4 = 2.0f / 3.0f;  // s at t = pi/4
    const Case cases[] = {
        {0, {c.x + 200, c.y}},
        {kPi / 4, {c.x + 200 * s4 * static_cast<float>(std::cos(kPi / 4)), c.y + 100 * s4}},
        {kPi / 2, c},
        {kPi, {c.x - 200, c.y}},
        {3 * kPi / 2, c},
    };
    for (const Case& k : cases) {
        engine::Vec2 p = swerve->positionAt(k.t, c);
        EXPECT_NEAR(p.x, k.p.x, 1e-3f) << k.t;
        EXPECT_NEAR(p.y, k.p.y, 1e-3f) << k.t;
    }
    // Over a loop it stays within +-2r across and about +-0.707r up and down.
    float maxY = 0;
    for (int i = 0; i < 400; ++i) maxY = std::max(maxY, swerve->positionAt(i * 2 * kPi / 400, {0, 0}).y);
    EXPECT_NEAR(maxY, 70.7f, 0.5f);

    auto* rect = swerve->target->getComponent<engine::RectLayout>();
    engine::Vec2 placed = rect->anchoredPosition;
    kit->ShowTutorial(TutorialType::Swerve);
    frames(10);
    engine::Vec2 now = rect->anchoredPosition;
    engine::Vec2 want = swerve->positionAt(world->time().time, placed);
    EXPECT_NEAR(now.x, want.x, 1e-3f);
    EXPECT_NEAR(now.y, want.y, 1e-3f);
    EXPECT_EQ(swerve->tutorialText->getText(), "Slide to MOVE");
}

TEST_F(KitFixture, SwipePushesEasedRestsAndStartsOver) {
    spawnKit();
    auto* swipe = part<ScreenTutorialSwipe>();
    swipe->direction = {1, 0, 0};
    swipe->amplitude = 100;
    swipe->duration = 0.5f;
    swipe->delay = 1;
    engine::Transform& target = swipe->target->transform();
    target.setLocalPosition({300, 40, 0});
    kit->ShowTutorial(TutorialType::Swipe);
    frames(1);  // first frame: measures and takes its first step
    EXPECT_EQ(swipe->tutorialText->getText(), "Swipe to MOVE");
    const float start = 250, end = 350;  // centred on where the target was placed
    // Drive the cycle by hand from its start, in steps of 1/16 s (exact in binary).
    const float dt = 0.0625f;
    while (swipe->countdown() != 0) swipe->step(dt);
    struct Case {
        int steps;  // into the cycle
        float x;
    };
    const float u1 = 0.125f;
    const Case cases[] = {
        {1, start + 100 * (3 * u1 * u1 - 2 * u1 * u1 * u1)},
        {4, 300},  // 0.25 s, halfway: smoothstep(0.5) = 0.5
        {8, end},  // 0.5 s: the push ends on its end position
        {16, end}, // resting near the end
        {23, end},
    };
    int done = 0;
    for (const Case& c : cases) {
        for (; done < c.steps; ++done) swipe->step(dt);
        EXPECT_NEAR(target.localPosition().x, c.x, 1e-3f) << c.steps;
        EXPECT_EQ(target.localPosition().y, 40);
    }
    swipe->step(dt);  // 1.5 s: the cycle starts over without moving
    EXPECT_EQ(swipe->countdown(), 0);
    EXPECT_NEAR(target.localPosition().x, end, 1e-3f);
    for (int i = 0; i < 4; ++i) swipe->step(dt);
    EXPECT_NEAR(target.localPosition().x, 300, 1e-3f) << "the next push, halfway again";
}

// The slide overlay in the game's start menu: the hand on levels 0 and 1 only.
struct StartMenuSlide : screenstest::BootFixture {};

TEST_F(StartMenuSlide, TheHandShowsOnTheFirstTwoLevelsOnly) {
    struct Case {
        int level;
        bool hand;
        const char* text;
    };
    const Case cases[] = {{0, true, "Slide to MOVE"}, {1, true, "Slide to MOVE"}, {2, false, "SLIDE TO PLAY"}, {7, false, "SLIDE TO PLAY"}};
    for (const Case& c : cases) {
        toStartMenu();
        enter(Models::GameState::Game);
        model()->Level = c.level;
        enter(Models::GameState::StartMenu);
        frames(2);
        auto* slide = world->findFirst<QuorvelProtoUI::Core::ScreenTutorialSlide>(true);
        ASSERT_NE(slide, nullptr);
        EXPECT_EQ(slide->IsVisible(), c.hand) << c.level;
        EXPECT_TRUE(screen<Views::StartView>()->IsVisible());
        EXPECT_EQ(object("StartView/View/Hint/Text").getComponent<engine::Label>()->getText(), c.text) << c.level;
        if (c.hand) {
            EXPECT_NEAR(slide->target->transform().localPosition().y, slide->offsetAt(world->time().time).y, 1e-3f);
        }
    }
}

} // namespace
