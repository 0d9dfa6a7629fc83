// The in-run progress bar (fill, marker, tween, level numbers) and the start menu's world bar
// (markers per level of the current world, world icons, tutorial levels) on the boot scene.
#include <cmath>

#include "levels/LevelController.h"
#include "platform/render/texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "screens/WorldMarker.h"
#include "screens/WorldProgressBarView.h"
#include "screens/ZorazProgressBar.h"
#include "screens_fixture.h"

namespace {

using Models::GameState;
using Views::WorldProgress::WorldMarker;
using Views::WorldProgress::WorldProgressBarView;

struct ProgressBar : screenstest::BootFixture {
    ZorazProgressBar* bar = nullptr;
    float halfWidth = 0;

    void SetUp() override {
        BootFixture::SetUp();
        toStartMenu();
        controller()->BeginGame();
        // The bar alone is under test: the level's own controller would feed it every frame.
        for (LevelController* lc : world->findAll<LevelController>()) lc->setEnabled(false);
        bar = screen<ZorazProgressBar>();
        ASSERT_TRUE(bar && bar->IsVisible());
        frames(20);  // the start of the run has settled the bar's own reset tween
        halfWidth = bar->ValueSprite->getComponent<engine::RectLayout>()->width() / 2;
        ASSERT_GT(halfWidth, 0);
    }
    float markerX() const { return bar->VerticalSprite->transform().localPosition().x; }
};

TEST_F(ProgressBar, SetValueNowPlacesFillAndMarker) {
    struct Case {
        float value, fill, x;  // x as a fraction of the half width
    };
    const float nan = std::nanf("");
    for (Case c : std::vector<Case>{{0, 0, -1}, {0.5f, 0.5f, 0}, {0.75f, 0.75f, 0.5f}, {1, 1, 1},
                                    {1.4f, 1, 1}, {-0.3f, 0, -1}, {nan, 0, -1}}) {
        bar->SetValueNow(c.value);
        EXPECT_FLOAT_EQ(bar->value(), c.fill) << c.value;
        EXPECT_NEAR(markerX(), c.x * halfWidth, 1e-3) << c.value;
    }
    // The marker keeps its height and depth from the first frame.
    auto p = bar->VerticalSprite->transform().localPosition();
    bar->SetValueNow(0.2f);
    auto q = bar->VerticalSprite->transform().localPosition();
    EXPECT_EQ(p.y, q.y);
    EXPECT_EQ(p.z, q.z);
}

TEST_F(ProgressBar, SetValueJumpsDownAndTweensUp) {
    bar->SetValueNow(0.5f);
    bar->SetValue(0.3f);
    EXPECT_FLOAT_EQ(bar->value(), 0.3f);
    EXPECT_NEAR(markerX(), 0, 1e-3);  // down: only the fill moves

    bar->SetValueNow(0.5f);
    bar->SetValue(0.7f);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);  // nothing moves before the first tween step
    frames(6);                            // 0.1 s
    float mid = bar->value();
    EXPECT_GT(mid, 0.5f);
    EXPECT_LT(mid, 0.7f);
    EXPECT_NEAR(markerX(), (mid * 2 - 1) * halfWidth, 1e-3);  // fill and marker move together
    frames(7);                                                 // past 0.2 s
    EXPECT_FLOAT_EQ(bar->value(), 0.7f);
    EXPECT_NEAR(markerX(), 0.4f * halfWidth, 1e-3);
}

TEST_F(ProgressBar, ASecondSetValueStopsTheFirstWhereItIs) {
    bar->SetValueNow(0.2f);
    bar->SetValue(1.0f);
    frames(3);
    float reached = bar->value();
    ASSERT_GT(reached, 0.2f);
    ASSERT_LT(reached, 1.0f);
    bar->SetValue(reached + 0.05f);
    EXPECT_FLOAT_EQ(bar->value(), reached);  // killed, not completed
    frames(20);
    EXPECT_FLOAT_EQ(bar->value(), reached + 0.05f);

    // A drop while a rise is under way: the rise must not carry the fill back up.
    bar->SetValue(1.0f);
    frames(3);
    bar->SetValue(0.1f);
    EXPECT_FLOAT_EQ(bar->value(), 0.1f);
    frames(20);
    EXPECT_FLOAT_EQ(bar->value(), 0.1f);
}

TEST_F(ProgressBar, LevelNumbersFollowTheModel) {
    EXPECT_EQ(bar->CurrentLevelText->getText(), "1");
    EXPECT_EQ(bar->NextLevelText->getText(), "2");
    controller()->WinLevel_Cmd();  // Level 0 -> 1 raises LevelChangedEvent
    EXPECT_EQ(bar->CurrentLevelText->getText(), "2");
    EXPECT_EQ(bar->NextLevelText->getText(), "3");
    EXPECT_FALSE(bar->IsVisible());
    bar->SetLevel(2147483647);
    EXPECT_EQ(bar->NextLevelText->getText(), "2147483649");
}

TEST_F(ProgressBar, TutorIsTheHintObjectInsideTheBar) {
    ASSERT_TRUE(bar->Tutor);
    EXPECT_FALSE(bar->Tutor->ownActive());
    bar->Tutor->setActive(true);
    EXPECT_TRUE(bar->Tutor->activeInTree());
    controller()->WinLevel_Cmd();
    EXPECT_FALSE(bar->Tutor->activeInTree());  // hidden with the bar
}

struct WorldBar : screenstest::BootFixture {
    WorldProgressBarView* view = nullptr;
    ZorazLoader* loader = nullptr;

    void SetUp() override {
        BootFixture::SetUp();
        toStartMenu();
        view = screen<WorldProgressBarView>();
        loader = world->findFirst<ZorazLoader>();
        ASSERT_TRUE(view && loader);
    }
    static SceneWrapper entry(int world, int order, bool cycle = true) {
        SceneWrapper e;
        e.scene = "L" + std::to_string(order);
        e.world = world;
        e.cycle = cycle;
        e.ix = 1;
        e.order = order;
        return e;
    }
    std::vector<WorldMarker*> markers() const {
        std::vector<WorldMarker*> out;
        for (engine::Transform* t : view->LevelsContainer->transform().children())
            if (!t->object().isDestroyed())
                if (auto* m = t->object().getComponent<WorldMarker>()) out.push_back(m);
        return out;
    }
    // "A" current, "F" done, "-" plain, one letter per marker.
    std::string looks() const {
        std::string s;
        for (WorldMarker* m : markers())
            s += m->Active->enabled() ? (m->Finished->enabled() ? '?' : 'A') : m->Finished->enabled() ? 'F' : '-';
        return s;
    }
    std::string icon(engine::Image* i) const { return i->sprite.path; }
    void showAt(int levelNumber) {
        model()->Level = levelNumber;
        model()->StartMenu();
    }
};

TEST_F(WorldBar, MarkersShowDoneCurrentAndComingLevels) {
    loader->Levels = {entry(0, 0), entry(0, 1), entry(1, 2), entry(0, 3), entry(0, 4), entry(0, 5)};
    loader->CurrentLevel = loader->Levels[3];  // the third level of world 0
    showAt(5);
    ASSERT_TRUE(view->IsVisible());
    EXPECT_EQ(looks(), "FFA--");
    EXPECT_EQ(view->CurrentLevelText->getText(), "LEVEL 6");

    // Every show rebuilds the row: still one marker per level.
    loader->CurrentLevel = loader->Levels[0];
    showAt(5);
    EXPECT_EQ(looks(), "A----");
    frames(1);
    EXPECT_EQ(view->LevelsContainer->transform().childCount(), 5u);

    // A current level that is not in the list marks nothing as current or done.
    loader->CurrentLevel = entry(0, 99);
    showAt(5);
    EXPECT_EQ(looks(), "-----");
}

TEST_F(WorldBar, TheFirstWorldsMarkersLeaveTheTutorialsOut) {
    SceneWrapper t0 = entry(0, 0, false), t1 = entry(0, 1, false);
    t0.tutorial = t1.tutorial = true;
    loader->Levels = {t0, t1, entry(0, 2), entry(0, 3), entry(0, 4), entry(1, 5)};
    loader->CurrentLevel = loader->Levels[3];
    showAt(3);
    EXPECT_EQ(looks(), "FA-");
    // Shown on a tutorial (a bar set to show them), the tutorials are its levels.
    loader->CurrentLevel = loader->Levels[1];
    showAt(3);
    EXPECT_EQ(looks(), "FA---");
}

TEST_F(WorldBar, WorldIconsShowTheCurrentAndTheFollowingWorld) {
    loader->Levels = {entry(0, 0), entry(1, 1), entry(2, 2)};
    const auto& icons = loader->WorldIcons;
    ASSERT_EQ(icons.size(), 3u);
    struct Case {
        int current;
        size_t currentIcon, nextIcon;
    };
    for (Case c : std::vector<Case>{{0, 0, 1}, {1, 1, 2}, {2, 2, 0}}) {
        loader->CurrentLevel = loader->Levels[static_cast<size_t>(c.current)];
        showAt(3);
        EXPECT_EQ(icon(view->CurrentWorldSprite.get()), icons[c.currentIcon]) << c.current;
        EXPECT_EQ(icon(view->NextWorldSprite.get()), icons[c.nextIcon]) << c.current;
        EXPECT_NE(view->CurrentWorldSprite->sprite.get(), nullptr);
    }
    EXPECT_EQ(engine::Log::errorCount(), 0);
}

// The shipped list puts every level in world 0 and ships three icons: the next-world icon is
// the icon after the current one, not the current world's again.
TEST_F(WorldBar, WithTheShippedLevelsTheNextIconIsTheOneAfterTheCurrentWorlds) {
    ASSERT_FALSE(loader->Levels.empty());
    ASSERT_GE(loader->Levels.size(), 2u);
    ASSERT_EQ(loader->Levels[1].world, 0) << loader->Levels[1].scene;
    const auto& icons = loader->WorldIcons;
    ASSERT_EQ(icons.size(), 3u);
    loader->CurrentLevel = loader->Levels[1];
    showAt(1);
    EXPECT_EQ(icon(view->CurrentWorldSprite.get()), icons[0]);
    EXPECT_EQ(icon(view->NextWorldSprite.get()), icons[1]);
    EXPECT_EQ(engine::Log::errorCount(), 0);
}

TEST_F(WorldBar, AWorldWithoutAnIconKeepsThePictureAndSaysSo) {
    loader->Levels = {entry(0, 0), entry(7, 1)};
    loader->CurrentLevel = loader->Levels[0];
    showAt(3);
    std::string before = icon(view->CurrentWorldSprite.get());
    loader->CurrentLevel = loader->Levels[1];
    showAt(3);
    EXPECT_EQ(icon(view->CurrentWorldSprite.get()), before);
    EXPECT_EQ(looks(), "A");
    EXPECT_GE(engine::Log::errorCount(), 1);
}

TEST_F(WorldBar, TutorialLevelsKeepTheBarHidden) {
    view->NumTutorialLevels = 2;
    for (int level = 0; level <= 4; ++level) {
        showAt(level);
        EXPECT_EQ(view->IsVisible(), level >= 3) << level;
    }
    model()->BeginGame();
    EXPECT_FALSE(view->IsVisible());
}

} // namespace
