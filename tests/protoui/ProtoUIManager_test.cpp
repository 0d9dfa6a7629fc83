// The kit's manager as its template sets it up: finding it, result screens, confetti, the
// tutorial switch and messages.
#include <cmath>
#include <limits>

#include "platform/mesh/ParticleDrawer.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectLayout.h"
#include "protoui/DemoHelper.h"
#include "protoui_fixture.h"

namespace {

using namespace protouitest;

TEST_F(KitFixture, InstanceWithoutAManagerLogsWhatToPlaceAndCallersSurvive) {
    EXPECT_EQ(ProtoUIManager::Instance(), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("templates/ProtoUI.template.json"), std::string::npos) << errors[0];
    auto& helper = world->createObject("Demo").addComponent<DemoHelper>();
    helper.ShowMessage2s("hi");
    helper.ShowSlideTutorial();
    helper.ShowSwerveTutorial();
    frames(2);
    // One error from the direct Instance call and one from each of the three helper calls make
    // four, so the message is repeated for each failed lookup and the two frames add none.
    EXPECT_EQ(errors.size(), 4u);

    spawnKit();
    // The earlier failed lookups must not be remembered, or the manager spawned here would never
    // be found.
    EXPECT_EQ(ProtoUIManager::Instance(), kit) << "found once one is there";
    world->destroy(kit->object());
    // The lookup is checked after a frame has passed since the destroy call.
    frames(1);
    EXPECT_EQ(ProtoUIManager::Instance(), nullptr) << "a destroyed manager is not handed out";
}

TEST_F(KitFixture, CreationFindsEveryPartHidesScreensAndGivesTheConfettiItsMaterial) {
    spawnKit();
    EXPECT_EQ(kit->Coins(), part<CoinCounter>());
    EXPECT_EQ(kit->Progress(), part<LevelProgress>());
    ASSERT_NE(kit->Coins(), nullptr);
    ASSERT_NE(kit->Progress(), nullptr);
    // activeInTree takes the parents into account as well, so this also covers a widget under a
    // switched-off parent.
    EXPECT_TRUE(kit->Coins()->object().activeInTree());
    EXPECT_TRUE(kit->Progress()->object().activeInTree());
    for (ScreenBase* s : std::vector<ScreenBase*>{part<ScreenSuccess>(), part<ScreenFail>(), part<ScreenTutorialSlide>(),
                                                  part<ScreenTutorialSwerve>(), part<ScreenTutorialSwipe>()}) {
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->IsVisible()) << s->typeName();
    }
    auto* drawer = part<engine::ParticleDrawer>();
    ASSERT_NE(drawer, nullptr);
    ASSERT_TRUE(kit->confettiMaterial);
    // Compares pointers: the drawer must use the very material the manager holds, not an equal
    // copy.
    EXPECT_EQ(drawer->material.get(), kit->confettiMaterial.get());
    EXPECT_NE(drawer->particleTexture(), nullptr) << "the confetti pieces have their picture";
    // The text after << is evaluated only when the check fails, so errors[0] is not touched while
    // the list is empty.
    EXPECT_TRUE(errors.empty()) << errors[0];
}

TEST_F(KitFixture, TheFlagsHideTheWidgets) {
    // The flags are read on creation, so they are set while the template is being built.
    world->beginBuild();
    // Between beginBuild and endBuild the objects exist but their creation step is held back,
    // which leaves room to change the flags. Set after endBuild, they would come too late to hide
    // the widgets.
    engine::SceneObject* root = engine::spawnTemplate(*world, engine::TemplateRef{ProtoUIManager::kTemplatePath});
    ASSERT_NE(root, nullptr);
    kit = root->getComponent<ProtoUIManager>();
    kit->useCoins = false;
    kit->useProgress = false;
    world->endBuild();
    // The manager still returns the widgets when they are switched off, so callers get an inactive
    // object and not null. ownActive looks at the object's own switch, apart from its parents.
    EXPECT_FALSE(kit->Coins()->object().ownActive());
    EXPECT_FALSE(kit->Progress()->object().ownActive());
}

TEST_F(KitFixture, ResultScreensShowOneAtATimeAndTheButtonsRaiseTheirEvents) {
    spawnKit();
    int next = 0, restart = 0;
    // Only the address of this variable matters, as an identity for the handlers; its value is not
    // read. Both events can share it because each keeps its own handlers.
    static const char kKey = 0;
    // The handlers count into locals by reference, so the events may be raised only while this
    // test body runs.
    kit->onNextLevelEvent.add(this, engine::HandlerKey::of(&kKey), [&] { ++next; });
    kit->onRestartLevelEvent.add(this, engine::HandlerKey::of(&kKey), [&] { ++restart; });
    auto* success = part<ScreenSuccess>();
    auto* fail = part<ScreenFail>();
    // Switched off before the first completed screen, so that the last check can show that no
    // burst was started by any of the calls in between.
    kit->useConfetti = false;

    kit->ShowLevelCompletedScreen(3);
    EXPECT_EQ(success->levelText->getText(), "Level 3") << "the level as passed, no +1";
    EXPECT_TRUE(success->IsVisible());
    EXPECT_FALSE(fail->IsVisible());
    // Showing one result screen has to close the other; the call with level 0 below checks the
    // opposite direction.
    kit->ShowLevelFailedScreen("Out of foam");
    EXPECT_FALSE(success->IsVisible());
    EXPECT_TRUE(fail->IsVisible());
    EXPECT_EQ(fail->reasonText->getText(), "Out of foam");
    // Zero is a valid level and is printed as it is, not treated as missing.
    kit->ShowLevelCompletedScreen(0);
    EXPECT_EQ(success->levelText->getText(), "Level 0");
    EXPECT_FALSE(fail->IsVisible());

    kit->NextButtonHit();
    EXPECT_FALSE(success->IsVisible());
    EXPECT_EQ(next, 1);
    kit->ShowLevelFailedScreen("again");
    kit->RestartButtonHit();
    EXPECT_FALSE(fail->IsVisible());
    EXPECT_EQ(restart, 1);
    // The restart must not raise the next-level event too, so this count stays at 1.
    EXPECT_EQ(next, 1);
    EXPECT_FALSE(part<engine::ParticleEmitter>()->isPlaying()) << "useConfetti off: no confetti";
}

TEST_F(KitFixture, ConfettiMovesUnderTheCameraKeepingItsLocalPlacementAndRestarts) {
    spawnKit();
    engine::ParticleEmitter* fx = kit->confetti();
    ASSERT_NE(fx, nullptr);
    // Both values are read before the confetti is moved under the camera, as the reference for
    // what the move must leave unchanged.
    engine::Vec3 local = fx->transform().localPosition();
    engine::Vec3 euler = fx->transform().localEulerAngles();
    kit->ShowLevelCompletedScreen(3);
    EXPECT_EQ(fx->transform().parent(), &camera->transform());
    EXPECT_EQ(fx->transform().localPosition(), local);
    EXPECT_NEAR(glm::distance(fx->transform().localEulerAngles(), euler), 0, 1e-3f);
    // With the local placement kept, the world position has to be the local offset carried through
    // the camera's transform.
    EXPECT_NEAR(glm::distance(fx->transform().position(), camera->transform().transformPoint(local)), 0, 1e-4f);
    const int burst = fx->particleCount();
    EXPECT_GT(burst, 0);
    EXPECT_EQ(burst, fx->burstCount);
    frames(30);
    EXPECT_EQ(fx->particleCount(), burst) << "pieces live for seconds";

    // The camera moves on: the confetti goes with it.
    camera->transform().setLocalPosition({5, 0, 0});
    kit->Confetti();
    EXPECT_EQ(fx->transform().parent(), &camera->transform());
    // A second call finds the confetti already under the camera and must not add the offset again.
    EXPECT_EQ(fx->transform().localPosition(), local);
    EXPECT_EQ(fx->particleCount(), burst) << "a second call starts the burst over instead of adding to it";
    // The particle position is compared with the emitter's world position, so the new burst must
    // start where the camera is now and not where the first one was.
    EXPECT_NEAR(fx->particles()[0].position.x, fx->transform().position().x, 1e-4f);
}

TEST_F(KitFixture, ShowTutorialShowsOnlyTheAskedOverlay) {
    spawnKit();
    struct Case {
        TutorialType type;
        bool slide, swerve, swipe;
    };
    // The rows run in order on the same kit, so each also checks that the overlay left by the row
    // before is closed. Slide comes back at the end to show that an overlay can be opened again.
    const Case cases[] = {
        {TutorialType::Slide, true, false, false},
        {TutorialType::Swipe, false, false, true},
        {TutorialType::Swerve, false, true, false},
        {TutorialType::Slide, true, false, false},
    };
    auto* slide = part<ScreenTutorialSlide>();
    auto* swerve = part<ScreenTutorialSwerve>();
    auto* swipe = part<ScreenTutorialSwipe>();
    for (const Case& c : cases) {
        kit->ShowTutorial(c.type);
        frames(1);
        EXPECT_EQ(slide->IsVisible(), c.slide) << static_cast<int>(c.type);
        EXPECT_EQ(swerve->IsVisible(), c.swerve) << static_cast<int>(c.type);
        EXPECT_EQ(swipe->IsVisible(), c.swipe) << static_cast<int>(c.type);
    }
    // Drops earlier messages so that the count below covers the bad type alone.
    errors.clear();
    // Slide is still open from the last row, so an unknown type must close the current overlay as
    // well as log one error that names the value.
    kit->ShowTutorial(static_cast<TutorialType>(7));
    EXPECT_FALSE(slide->IsVisible());
    EXPECT_FALSE(swerve->IsVisible());
    EXPECT_FALSE(swipe->IsVisible());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("type"), std::string::npos);
    EXPECT_NE(errors[0].find("7"), std::string::npos);
    // Nothing is open at this point, so this checks that hiding twice does no harm.
    kit->HideTutorial();
    EXPECT_FALSE(slide->IsVisible());
}

// A kit that has already run one frame, with its message and label looked up for the tests. A
// failed ASSERT in SetUp keeps the test body from running, so the tests can use both pointers
// without checking them.
struct MessageFixture : KitFixture {
    SimpleMessage* message = nullptr;
    engine::Label* label = nullptr;
    void SetUp() override {
        KitFixture::SetUp();
        spawnKit();
        frames(1);
        message = part<SimpleMessage>();
        ASSERT_NE(message, nullptr);
        label = message->object().getComponent<engine::Label>();
        ASSERT_NE(label, nullptr);
    }
    float scale() const { return message->transform().localScale().x; }
};

TEST_F(MessageFixture, IdleUntilShownThenPopsInStaysAndShrinksAway) {
    EXPECT_FALSE(label->enabled()) << "invisible until shown";
    kit->ShowMessage("Hello", 2);
    EXPECT_TRUE(label->enabled());
    EXPECT_EQ(label->getText(), "Hello");
    // The small starting scale is set by the call itself, before any frame runs, so the message
    // does not flash at full size first.
    EXPECT_FLOAT_EQ(scale(), 0.3f);
    EXPECT_EQ(message->object().getComponent<engine::RectLayout>()->pivot, engine::Vec2(0.5f, 0.5f));
    float peak = 0;
    // Steps one frame at a time and keeps the largest scale, because the overshoot lasts for a
    // moment and a longer step could pass over it.
    for (int i = 0; i < 6; ++i) {
        frames(1);
        peak = std::max(peak, scale());
    }
    EXPECT_GT(peak, 1.0f) << "the pop-in overshoots";
    frames(3);
    EXPECT_FLOAT_EQ(scale(), 1.0f) << "in place after 0.12 s";
    seconds(1.8f);
    EXPECT_TRUE(label->enabled());
    EXPECT_FLOAT_EQ(scale(), 1.0f);
    seconds(0.2f);  // the countdown runs out near 2 s
    // The shrink has begun but the label is not yet off; it is disabled once the shrink ends,
    // within the next 0.15 s.
    EXPECT_LT(scale(), 1.0f);
    seconds(0.15f);
    EXPECT_FALSE(label->enabled());
    // Despite its name, elapsedTime counts down: it holds the full duration right after a show and
    // ends at exactly 0.
    EXPECT_EQ(message->elapsedTime(), 0);
}

TEST_F(MessageFixture, ASecondMessageReplacesTheTextAndRestartsPopInAndCountdown) {
    kit->ShowMessage("One", 2);
    seconds(1.5f);
    kit->ShowMessage("Two", 2);
    EXPECT_EQ(label->getText(), "Two");
    EXPECT_FLOAT_EQ(scale(), 0.3f);
    // The second show sets the countdown back to 2 instead of adding to the 0.5 s left from the
    // first.
    EXPECT_FLOAT_EQ(message->elapsedTime(), 2);
    seconds(1.5f);
    EXPECT_TRUE(label->enabled()) << "3 s after the first show the second still stands";
    // After 1.5 s of the second message 0.5 s remain, so 0.8 s covers the rest of the countdown
    // and the shrink.
    seconds(0.8f);
    EXPECT_FALSE(label->enabled());

    // A show while the last one shrinks away: the shrink must not disable the new message.
    kit->ShowMessage("Three", 1);
    // A countdown of 1 s ran out about 0.05 s ago, so the next show lands in the middle of the
    // shrink. The 0.3 s after it is long enough for a leftover shrink to finish and switch the
    // label off.
    seconds(1.05f);
    kit->ShowMessage("Four", 1);
    seconds(0.3f);
    EXPECT_TRUE(label->enabled());
    EXPECT_EQ(label->getText(), "Four");
}

TEST_F(MessageFixture, OptionsOfTheOverloads) {
    // One overload call with the look it should produce. The call is stored as a function so that
    // it runs inside the loop, and what names the overload when a check fails.
    struct Case {
        const char* what;
        std::function<void()> show;
        float size;
        engine::Color color;
        float pivotY;
        bool timed;
    };
    const ProtoUIFontOptions red(engine::Color{1, 0, 0, 1}, 40);
    // A copy, because the manager's default options are replaced near the end of this test.
    const ProtoUIFontOptions template_ = kit->defaultMessageOptions;
    // The expected pivot is 1 minus the align value: 0.2 gives 0.8, 0 gives 1 and 1 gives 0, while
    // overloads without an align use 0.5.
    const Case cases[] = {
        {"(message)", [&] { kit->ShowMessage("a"); }, template_.size, template_.color, 0.5f, false},
        {"(message, duration, align)", [&] { kit->ShowMessage("b", 2, 0.2f); }, template_.size, template_.color, 0.8f, true},
        {"(message, options)", [&] { kit->ShowMessage("c", red); }, 40, red.color, 0.5f, false},
        {"(message, align, options)", [&] { kit->ShowMessage("d", 0.0f, red); }, 40, red.color, 1.0f, false},
        {"(message, duration, align, options)", [&] { kit->ShowMessage("e", 3, 1.0f, red); }, 40, red.color, 0.0f, true},
    };
    EXPECT_GT(template_.size, 0) << "the template's default options make messages visible";
    EXPECT_GT(template_.color.a, 0);
    for (const Case& c : cases) {
        c.show();
        EXPECT_EQ(label->fontSize, c.size) << c.what;
        EXPECT_EQ(label->color, c.color) << c.what;
        EXPECT_FLOAT_EQ(message->object().getComponent<engine::RectLayout>()->pivot.y, c.pivotY) << c.what;
        // A message without a duration holds a huge countdown value, so anything under 100 means
        // that a real duration was set.
        EXPECT_EQ(message->elapsedTime() < 100, c.timed) << c.what;
    }
    // The code default of the options: size 0 and a clear colour, an invisible message.
    kit->defaultMessageOptions = ProtoUIFontOptions();
    kit->ShowMessage("invisible");
    EXPECT_EQ(label->fontSize, 0);
    EXPECT_EQ(label->color, engine::Color(0, 0, 0, 0));
    // Each single-argument constructor fills in the other value: a size alone gets white, and a
    // colour alone gets size 64.
    EXPECT_EQ(ProtoUIFontOptions(30).color, engine::Color::white());
    EXPECT_EQ(ProtoUIFontOptions(engine::Color{0, 1, 0, 1}).size, 64);
}

TEST_F(MessageFixture, DemoMessagesSitHighAndTheLastingOneStaysUntilHidden) {
    auto& helper = world->createObject("Demo").addComponent<DemoHelper>();
    helper.ShowMessageAlways("Stay");
    EXPECT_FLOAT_EQ(message->object().getComponent<engine::RectLayout>()->pivot.y, 0.8f);
    // A lasting message is an ordinary one whose countdown starts at the largest float, so it
    // needs HideMessage to go away.
    EXPECT_EQ(message->elapsedTime(), std::numeric_limits<float>::max());
    seconds(10);
    EXPECT_TRUE(label->enabled());
    kit->HideMessage();
    // Hiding also takes a short while, so the label is checked after 0.2 s and not directly after
    // the call.
    seconds(0.2f);
    EXPECT_FALSE(label->enabled());
    helper.ShowMessage2s("Brief");
    EXPECT_FLOAT_EQ(message->elapsedTime(), 2);
}

TEST_F(KitFixture, AMessageShownBeforeItsFirstFrameStaysVisible) {
    spawnKit();
    // No frame has run since the kit was spawned, so the message's own start-up, which leaves the
    // label off when idle, must not undo a show that came first.
    kit->ShowMessage("Early", 1);
    frames(2);
    auto* label = part<SimpleMessage>()->object().getComponent<engine::Label>();
    EXPECT_TRUE(label->enabled());
    EXPECT_EQ(label->getText(), "Early");
}

} // namespace
