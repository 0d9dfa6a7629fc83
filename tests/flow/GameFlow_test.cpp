// The game flow on the shipped scenes: boot, run, win, next level, restart, revive, the
// interstitial gate, saved progress across runs and a broken model file.
#include <filesystem>
#include <fstream>
#include <memory>

#include "console/ConsoleCommand.h"
#include "flow/GameController.h"
#include "levels/LevelController.h"
#include "flow/Singleton.h"
#include "flow_test_support.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"

namespace app {
// SetUp() calls this before the first boot(), so the types are registered by the time scene data
// is installed and a scene is loaded.
void registerGameTypes();
}

namespace {

using Controllers::GameController;
using Models::GameState;

// Runs the whole game in a world that the tests step by hand. boot() acts as a program start: it
// drops the world, the assets and the singletons but leaves the storage folder alone, so a second
// boot() in one test sees the saves of the first. The states vector records the model's state
// changes in the order they are raised, until a test clears it.
struct GameFlow : flowtest::StorageFixture {
    std::unique_ptr<engine::World> world;
    std::vector<GameState> states;

    void SetUp() override {
        StorageFixture::SetUp();
        // The shipped data is read from the source tree, whatever the working directory. The
        // setting is static and outlives the fixture, which is why TearDown() sets the folder
        // again.
        engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
        app::registerGameTypes();
    }
    void TearDown() override {
        // The world goes before the assets and singletons, so its objects are destroyed while the
        // things they refer to still exist.
        world.reset();
        engine::Assets::clear();
        Kernel::resetSingletons();
        engine::Storage::setDataFolder("assets");
        StorageFixture::TearDown();
    }
    // A fresh run of the game on the same storage folder.
    void boot() {
        // Without this reset the assignment below would build the new world first and destroy the
        // old one afterwards, and both would be alive for a moment, sharing assets and singletons.
        world.reset();
        engine::Assets::clear();
        Kernel::resetSingletons();
        world = std::make_unique<engine::World>();
        // A failed ASSERT in a helper ends only the helper, not the test that called it.
        ASSERT_TRUE(engine::installSceneData(*world));
        states.clear();
        ASSERT_NE(world->loadScene(0), nullptr);
        ASSERT_NE(controller(), nullptr);
        // The handler can be attached only once scene 0 has created the controller, so changes
        // raised during loadScene() would not be recorded. The first recorded state therefore
        // comes from the first stepped frame.
        model()->StateChangedEvent.add(this, {}, [this] { states.push_back(model()->State); });
    }
    // Looked up on each call rather than kept, because boot() replaces the world and an old
    // pointer would dangle. model() and globals() dereference the result unchecked, so they need a
    // successful boot() first.
    GameController* controller() const { return world->findFirst<GameController>(); }
    Models::GameModel* model() const { return controller()->gameModel.get(); }
    Models::GlobalsModel* globals() const { return controller()->globals.get(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world->step(1 / 60.f);
    }
    // The state is tested before each step, so a game already in state s returns at once without a
    // frame. To wait for a reload that ends in StartMenu, the state must have left StartMenu
    // first; NextLevel() and RestartLevel() see to that by switching to Loading inside the call.
    // The default limit of 120 frames is two seconds of game time.
    bool runUntil(GameState s, int maxFrames = 120) {
        for (int i = 0; i < maxFrames && model()->State != s; ++i) world->step(1 / 60.f);
        return model()->State == s;
    }
    // Gives -1 when no scene is active, which matches no expected build index.
    int activeIx() const { return world->activeScene() ? world->activeScene()->buildIndex() : -1; }
    std::vector<int> loadedIxs() const {
        std::vector<int> out;
        for (auto* s : world->loadedScenes()) out.push_back(s->buildIndex());
        return out;
    }
    // Counts the load records captured since the last clearCaptured(). The comma that ends the
    // search text matters: without it, a search for index 1 would also match index 10.
    static size_t sceneLoads(int ix) {
        size_t n = 0;
        for (auto& r : records("scene"))
            if (r.find("\"op\":\"load\",\"ix\":" + std::to_string(ix) + ",") != std::string::npos) ++n;
        return n;
    }
    // Brings the game to the menu and then forgets the boot's states and trace records, so that a
    // test's later counts cover only its own actions.
    void toStartMenu() {
        boot();
        ASSERT_TRUE(runUntil(GameState::StartMenu));
        states.clear();
        engine::Trace::clearCaptured();
    }
};

TEST_F(GameFlow, BootsToTheStartMenuOnTheSavedLevelsScene) {
    boot();
    EXPECT_EQ(model()->State, GameState::Unknown);  // loaded on creation, first frame not run yet
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    EXPECT_EQ(states, (std::vector<GameState>{GameState::Loading, GameState::StartMenu}));
    // Level 0 is the first entry of the level list, with build index 1. Scene 0 stays loaded next
    // to the active level scene, which is why the controller outlives level changes.
    EXPECT_EQ(activeIx(), 1);
    EXPECT_EQ(loadedIxs(), (std::vector<int>{0, 1}));
    EXPECT_EQ(world->time().targetFrameRate, 60);
    EXPECT_EQ(engine::Log::errorCount(), 0);
}

TEST_F(GameFlow, WinSavesTheLevelAndTheNextRunStartsThere) {
    toStartMenu();
    controller()->BeginGame();
    EXPECT_EQ(model()->State, GameState::Game);
    // The win itself raises Level from 0 to 1 and saves it. NextLevel() further down only loads
    // the scene for the number already stored, so quitting on the completed screen loses no
    // progress.
    controller()->WinLevel_Cmd();
    EXPECT_EQ(model()->State, GameState::LevelCompleted);
    EXPECT_EQ(model()->Level, 1);
    auto saves = records("save");
    ASSERT_FALSE(saves.empty());
    // The file's text is itself a JSON string inside the trace record, hence the escaped quotes.
    // Money is still 0 and is left out, as are other fields at their defaults.
    EXPECT_NE(saves.back().find(R"("file":"GameModel.save","text":"{\"Level\":1}")"), std::string::npos) << saves.back();
    EXPECT_EQ(read("GameModel.save"), R"({"Level":1})");

    controller()->NextLevel(false);
    EXPECT_EQ(model()->State, GameState::Loading);
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    EXPECT_EQ(activeIx(), 2);  // level 1 is the list's second entry
    EXPECT_EQ(loadedIxs(), (std::vector<int>{0, 2}));

    boot();  // a second run on the same storage folder
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    EXPECT_EQ(model()->Level, 1);
    EXPECT_EQ(activeIx(), 2);
    EXPECT_EQ(engine::Log::errorCount(), 0);
}

TEST_F(GameFlow, ABrokenModelFileBootsAtLevelZeroWithOneError) {
    // JSON cut off in the middle of a member. The model then keeps its defaults, and the failure
    // costs one logged error rather than a failed boot.
    write("GameModel.save", R"({"Level":)");
    boot();
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    EXPECT_EQ(model()->Level, 0);
    EXPECT_EQ(activeIx(), 1);
    EXPECT_EQ(engine::Log::errorCount(), 1);
    model()->AddMoney(5);  // the next save replaces the broken file
    EXPECT_EQ(read("GameModel.save"), R"({"Money":5})");
}

// The first request moves the state to Loading and the second, made before any frame runs, must
// add nothing: one Loading in the list of states and one load of build index 2. The ten extra
// frames give a late second load time to show up.
TEST_F(GameFlow, TwoNextLevelRequestsInOneFrameLoadOnce) {
    toStartMenu();
    controller()->BeginGame();
    controller()->WinLevel_Cmd();
    controller()->NextLevel(false);
    controller()->NextLevel(false);
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    frames(10);
    EXPECT_EQ(sceneLoads(2), 1u);
    EXPECT_EQ(states, (std::vector<GameState>{GameState::Game, GameState::LevelCompleted, GameState::Loading,
                                              GameState::StartMenu}));
}

TEST_F(GameFlow, InterstitialGate) {
    toStartMenu();
    auto* rewarded = controller()->Rewarded.get();
    ASSERT_NE(rewarded, nullptr);
    int raises = 0;
    // The address of the counter serves as the handler's owner. This handler stays attached for
    // the whole test, so a count() of 1 below means that the controller's own handler has gone.
    rewarded->InterstitialShownEvent.add(&raises, {}, [&] { ++raises; });

    // Disabled: loads at once, the facade is not touched.
    controller()->NextLevel(true);
    EXPECT_EQ(model()->State, GameState::Loading);
    EXPECT_EQ(raises, 0);
    ASSERT_TRUE(runUntil(GameState::StartMenu));

    // Enabled: the facade reports at once (nothing shown), the level loads inside the call,
    // and the one-shot handler is gone afterwards.
    globals()->InterstitialEnabled = true;
    controller()->NextLevel(true);
    EXPECT_EQ(raises, 1);
    EXPECT_EQ(model()->State, GameState::Loading);
    EXPECT_EQ(rewarded->InterstitialShownEvent.count(), 1u);  // only the counter above
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    // Clears the trace so that any scene record found below was caused by the raise. A leftover
    // handler from NextLevel() would answer it with another load and take the state out of
    // StartMenu.
    engine::Trace::clearCaptured();
    rewarded->InterstitialShownEvent.raise();  // another request's event
    frames(10);
    EXPECT_EQ(model()->State, GameState::StartMenu);
    EXPECT_TRUE(records("scene").empty());

    // Restart goes through its own handler, and it too removes itself.
    controller()->RestartLevel(true);
    // One raise from NextLevel(true), one made by hand above and one from this restart make 3.
    EXPECT_EQ(raises, 3);
    EXPECT_EQ(model()->State, GameState::Loading);
    EXPECT_EQ(rewarded->InterstitialShownEvent.count(), 1u);
    ASSERT_TRUE(runUntil(GameState::StartMenu));

    // After a watched rewarded advertisement the screens pass false: no interstitial.
    controller()->NextLevel(false);
    // InterstitialEnabled is still true here, so the false argument alone is enough to skip the
    // interstitial.
    EXPECT_EQ(raises, 3);
}

TEST_F(GameFlow, RestartKeepsTheLevelAndReviveSkipsIt) {
    toStartMenu();
    globals()->InterstitialEnabled = true;
    int raises = 0;
    controller()->Rewarded->InterstitialShownEvent.add(&raises, {}, [&] { ++raises; });

    controller()->BeginGame();
    controller()->LoseLevel_Cmd();
    EXPECT_EQ(model()->State, GameState::LevelFailed);
    // A loss leaves Level at 0, so the restart picks build index 1 again.
    controller()->RestartLevel(true);
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    EXPECT_EQ(model()->Level, 0);
    EXPECT_EQ(activeIx(), 1);
    // toStartMenu() cleared the trace after the boot's own load of this scene, so the single
    // record belongs to the restart.
    EXPECT_EQ(sceneLoads(1), 1u);  // the same scene, loaded again
    EXPECT_EQ(loadedIxs(), (std::vector<int>{0, 1}));

    raises = 0;
    controller()->BeginGame();
    controller()->LoseLevel_Cmd();
    // Revive() adds one to Level and loads the next scene, so the lost level is skipped rather
    // than replayed. The counter was set back to 0 above to leave out what the restart raised.
    controller()->Revive();
    EXPECT_EQ(raises, 0);  // no interstitial after the rewarded revive
    EXPECT_EQ(model()->Level, 1);
    ASSERT_TRUE(runUntil(GameState::StartMenu));
    EXPECT_EQ(activeIx(), 2);
    EXPECT_EQ(read("GameModel.save"), R"({"Level":1})");
}

// The expected amounts follow LevelMoney * LevelMul * (WinMul - 1), which is the full reward less
// the share already paid at the win. For the third case that is 500 * 2 * (3 - 1) = 2000; a WinMul
// of 1 or no level money adds nothing.
TEST_F(GameFlow, EndLevelRewardPaysTheMissingPartOfTheMultiplier) {
    struct Case { int winMul, levelMoney, levelMul, added; };
    const Case cases[] = {{1, 500, 1, 0}, {3, 500, 1, 1000}, {3, 500, 2, 2000}, {3, 0, 1, 0}};
    toStartMenu();
    for (const Case& c : cases) {
        globals()->WinMul = c.winMul;
        model()->LevelMoney = c.levelMoney;
        model()->LevelMul = c.levelMul;
        // Money adds up from case to case, so the difference is compared and not the total.
        int before = model()->Money;
        controller()->EndLevelReward();
        EXPECT_EQ(model()->Money - before, c.added) << c.winMul << " " << c.levelMul;
    }
}

TEST_F(GameFlow, ConsoleCommandsAndStateShortcuts) {
    toStartMenu();
    // The win and lose commands act only while a level is being played. From the start menu they
    // leave the state and Level alone and write no save.
    controller()->WinLevel_Cmd();  // not in a run: nothing happens
    controller()->LoseLevel_Cmd();
    EXPECT_EQ(model()->State, GameState::StartMenu);
    EXPECT_EQ(model()->Level, 0);
    EXPECT_TRUE(records("save").empty());

    // Unlike the two commands above, these shortcuts switch the state at once from whichever state
    // the game is in here.
    controller()->GotoShop_Cmd();
    EXPECT_EQ(model()->State, GameState::Shop);
    controller()->StartMenu();
    EXPECT_EQ(model()->State, GameState::StartMenu);
    controller()->Shop();
    EXPECT_EQ(model()->State, GameState::Shop);
    controller()->ItemUnlocked();
    EXPECT_EQ(model()->State, GameState::ItemUnlocked);

    // The type is found by its short name, while fullName carries the namespace as well.
    const engine::TypeInfo* t = engine::Registry::instance().find("GameController");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->fullName, "Controllers.GameController");
    struct Case { const char* method; const char* name; engine::KeyCode key; };
    for (Case c : {Case{"WinLevel_Cmd", "Win level", engine::KeyCode::W}, Case{"LoseLevel_Cmd", "Lose level", engine::KeyCode::L},
                   Case{"GotoShop_Cmd", "Open shop", engine::KeyCode::S}}) {
        const engine::MethodInfo* m = t->findMethod(c.method);
        ASSERT_NE(m, nullptr) << c.method;
        // The label and key are read from the marker registered with the method. This checks the
        // registered data only; no key press is simulated.
        const auto* mk = engine::findMarker<Kernel::Console::ConsoleCommand>(m->markers);
        ASSERT_NE(mk, nullptr) << c.method;
        EXPECT_EQ(mk->Name, c.name);
        EXPECT_EQ(mk->Key, c.key);
    }
    EXPECT_EQ(controller()->executionPriority(), -1000);
}

TEST_F(GameFlow, WhateverTheSaveHoldsTheGameReachesThePlayableStartMenu) {
    // The error field says only whether anything was logged as an error, not how often. Negative
    // levels are replaced by 0 and reported, while a huge level is kept as it is.
    struct Case { const char* save; int level; int activeIx; bool error; };
    const Case cases[] = {
        // Past the list the 24 cycle entries repeat: 2147483647 mod 24 = 7, the eighth (build index 10).
        {R"({"Level":2147483647})", 2147483647, 10, false},
        {R"({"Level":-5})", 0, 1, true},
        {R"({"Level":1,"Level":-3})", 0, 1, true},  // a repeated member: the last one counts
        {R"({"Level":-2147483648})", 0, 1, true},
        {R"({"State":"Loading","Level":2})", 2, 3, false},  // run-time state is not read back
        {R"({"State":"Game","Score":5})", 0, 1, false},
    };
    for (const Case& c : cases) {
        write("GameModel.save", c.save);
        engine::Log::resetCounts();
        boot();
        ASSERT_TRUE(runUntil(GameState::StartMenu)) << c.save;
        EXPECT_EQ(model()->Level, c.level) << c.save;
        EXPECT_EQ(activeIx(), c.activeIx) << c.save;
        EXPECT_EQ(engine::Log::errorCount() > 0, c.error) << c.save;
        // A win there goes on to another playable level; the number never turns negative.
        controller()->BeginGame();
        controller()->WinLevel_Cmd();
        // For 2147483647 the win has no higher number to go to, so Level stays where it is instead
        // of wrapping below zero.
        EXPECT_GE(model()->Level, 0) << c.save;
        controller()->NextLevel(false);
        ASSERT_TRUE(runUntil(GameState::StartMenu)) << c.save;
        // This start reads the file written by the win, not the text of the case, so the game's
        // own output is checked as well.
        boot();
        ASSERT_TRUE(runUntil(GameState::StartMenu)) << c.save << ": the next start";
    }
}

TEST_F(GameFlow, AMissingOrBrokenLevelSceneFallsBackToAPlayableOne) {
    // The data folder with the first level's scene missing, then broken, then empty.
    const std::filesystem::path data = std::filesystem::path(dir) / "data";
    // Works on a copy under the test's own folder, because the loop below deletes and overwrites a
    // scene file.
    std::filesystem::copy(ZORAZ_SOURCE_DIR "/assets", data, std::filesystem::copy_options::recursive);
    engine::Storage::setDataFolder(data.string());
    const std::filesystem::path level1 = data / "scenes/Tutorial1.scene.json";
    // Empty content means that the file stays deleted, since the write below is skipped. The
    // second text is cut-off JSON. The third parses but holds no objects, so a successful parse
    // alone does not make a scene playable.
    for (const char* content : {"", "{\"objects\": [", "{\"objects\": []}"}) {
        std::filesystem::remove(level1);
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before boot() reads it.
        if (*content) std::ofstream(level1) << content;
        engine::Log::resetCounts();
        boot();
        ASSERT_TRUE(runUntil(GameState::StartMenu)) << content;
        // Level 0 would normally open build index 1; with that scene unusable the game moves on to
        // index 2.
        EXPECT_EQ(activeIx(), 2) << content;
        EXPECT_GE(engine::Log::errorCount(), 1) << "the fallback is reported";
        controller()->BeginGame();
        EXPECT_EQ(model()->State, GameState::Game);
        // A scene without a LevelController could still become active, so reaching the Game state
        // is not proof enough that the fallback can be played.
        EXPECT_NE(world->findFirst<LevelController>(), nullptr);
    }
}

TEST_F(GameFlow, ShippedDataValidates) {
    auto problems = engine::validateData();
    // ADD_FAILURE does not stop the test, so one run lists all the problems found instead of just
    // the first.
    for (auto& p : problems) ADD_FAILURE() << p.text();
    boot();
    // The level list is checked through the loader of a running game, hence the boot() before it.
    auto* loader = controller()->LevelLoader.get();
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(loader->checkLevelList().empty());
}

} // namespace
