// The level-number rule, the next-world lookup, the level list file and the load routine.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "flow/Singleton.h"
#include "levels/LevelController.h"
#include "levels/ZorazLoader.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/storage/storage.h"

namespace {

// Checks how a level number picks an entry from the level list, how the list is validated, saved
// and read, and how the chosen scene is loaded over several frames. With |C| entries marked as
// cycle, numbers below |C| take entries by order, and higher ones take the cycle entry at the
// number modulo |C|. Each test fills Levels by hand; the load tests then step a small world with a
// boot scene and three level scenes. Error messages are collected so that tests can check their
// wording.
SceneWrapper entry(int order, bool cycle, int ix = 0, int worldNo = 0) {
    SceneWrapper e;
    e.scene = "L" + std::to_string(order);
    e.order = order;
    e.cycle = cycle;
    e.ix = ix;
    e.world = worldNo;
    return e;
}

struct Loader : ::testing::Test {
    engine::World world;
    ZorazLoader* loader = nullptr;
    std::string dir;
    std::vector<std::string> messages;

    void SetUp() override {
        engine::Registry::instance().add<ZorazLoader>();
        Kernel::resetSingletons();
        engine::Log::setConsoleEnabled(false);
        engine::Log::resetCounts();
        // The sink captures this fixture, so TearDown has to replace it before the fixture is
        // destroyed.
        engine::Log::setSink([this](engine::LogLevel l, const std::string& m) {
            if (l == engine::LogLevel::Error) messages.push_back(m);
        });
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/zoraz-levels-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr) << std::strerror(errno);
        dir = pattern;
        engine::Storage::setDataFolder(dir);
        // An entry's ix is a position in this list: 0 is the boot scene, 1 to 3 are the levels,
        // and anything higher does not exist.
        world.setBuildList({"scenes/Boot.scene.json", "scenes/Level1.scene.json", "scenes/Level2.scene.json",
                            "scenes/Level3.scene.json"});
        // Level scenes hold what makes them playable; the boot scene does not.
        world.setSceneBuilder([](engine::World& w, engine::Scene& s) {
            if (s.buildIndex() > 0) w.createObjectIn(s, "Level").addComponent<LevelController>();
            return true;
        });
        world.loadScene(0);
        loader = &world.createObject("Loader").addComponent<ZorazLoader>();
    }
    void TearDown() override {
        engine::Log::setSink({});
        engine::Log::setConsoleEnabled(true);
        engine::Storage::setDataFolder("assets");
        std::error_code ec;
        // With an error code given, a failed removal is reported there instead of being thrown out
        // of TearDown.
        std::filesystem::remove_all(dir, ec);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.step(1 / 60.f);
    }
    std::vector<std::string> loadedPaths() const {
        std::vector<std::string> out;
        for (auto* s : world.loadedScenes()) out.push_back(s->path());
        return out;
    }
};

TEST_F(Loader, TenEntryListPlaysTheFirstEightThenLoopsOverTheCycle) {
    for (int i = 0; i < 10; ++i) loader->Levels.push_back(entry(i, i >= 2));
    struct Case { int level, order; };
    // Entries 2 to 9 form the cycle, so |C| is 8. Level 8 gives 8 % 8 = 0, the first cycle entry,
    // order 2; level 14 gives place 6, order 8; level 16 starts the cycle again.
    const Case cases[] = {{0, 0}, {1, 1}, {5, 5}, {7, 7}, {8, 2}, {9, 3}, {14, 8}, {15, 9}, {16, 2}, {1000, 2 + 1000 % 8}};
    for (const Case& c : cases) {
        auto e = loader->findSceneByLevelIx(c.level);
        ASSERT_TRUE(e.has_value()) << c.level;
        EXPECT_EQ(e->order, c.order) << c.level;
    }
}

TEST_F(Loader, EntriesAreTakenByOrderNotByPosition) {
    // Stored backwards, with orders 3, 2, 1, 0, so picking by position would give the wrong entry.
    for (int i = 0; i < 4; ++i) loader->Levels.push_back(entry(3 - i, true));
    for (int n = 0; n < 9; ++n) EXPECT_EQ(loader->findSceneByLevelIx(n)->order, n % 4) << n;
    // Sorted by order the ix values run 2, 1, 3: the two entries of order 1 stay in the sequence
    // in which they were listed.
    loader->Levels = {entry(1, true, 1), entry(0, true, 2), entry(1, true, 3)};  // ties keep list order
    EXPECT_EQ(loader->findSceneByLevelIx(1)->ix, 1);
    EXPECT_EQ(loader->findSceneByLevelIx(2)->ix, 3);
}

TEST_F(Loader, FirstLevelNumbersFollowTheRuleAndNameEntriesItNeverReaches) {
    // Two tutorials, then four cycle entries: |C| = 4, so the fourth and fifth entries by order
    // are first played inside the loop, at 4 + their place in the cycle.
    for (int i = 0; i < 6; ++i) loader->Levels.push_back(entry(i, i >= 2, 1));
    // Levels 4 and 5 replay entries 2 and 3, so entries 4 and 5 are first reached at 6 and 7.
    EXPECT_EQ(loader->firstLevelNumbers(), (std::vector<int>{0, 1, 2, 3, 6, 7}));
    EXPECT_TRUE(loader->checkLevelList().empty());
    // Without the cycle flag an entry past the first |C| by order is never played; a bonus entry
    // is loaded by its world and is not reported.
    loader->Levels = {entry(0, true, 1), entry(1, true, 1), entry(2, false, 1), entry(3, false, 1)};
    loader->Levels[3].bonus = true;
    // |C| is 2 here: levels 0 and 1 play the first two entries and every later number returns to
    // them, so the others get -1.
    EXPECT_EQ(loader->firstLevelNumbers(), (std::vector<int>{0, 1, -1, -1}));
    auto problems = loader->checkLevelList();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Levels[2] (L2): no level number reaches it"), std::string::npos) << problems[0];
}

TEST_F(Loader, AListWithoutCycleEntriesIsRefusedWithAnError) {
    // With no cycle entry |C| is 0 and the modulo has no meaning, so even level 0, which has an
    // entry of that order, gets nothing.
    loader->Levels = {entry(0, false, 1), entry(1, false, 2)};
    EXPECT_FALSE(loader->findSceneByLevelIx(0).has_value());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("level 0"), std::string::npos) << messages[0];
    EXPECT_FALSE(loader->findSceneByLevelIx(-1).has_value());
    auto problems = loader->checkLevelList();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("cycle"), std::string::npos);
}

TEST_F(Loader, CheckLevelListNamesEachProblem) {
    // Index 9 lies past the end of the build list and index 0 is the boot scene, so two of the
    // three entries are wrong.
    loader->Levels = {entry(0, true, 1), entry(1, true, 9), entry(2, true, 0)};
    loader->LoadDevLevel = true;
    // No entry has ix 5, which makes the third problem. It counts only while LoadDevLevel is set,
    // as the check after switching it off shows.
    loader->DevLevel = 5;
    auto problems = loader->checkLevelList();
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("Levels[1] (L1): build index 9"), std::string::npos) << problems[0];
    EXPECT_NE(problems[1].find("boot scene"), std::string::npos) << problems[1];
    EXPECT_NE(problems[2].find("DevLevel"), std::string::npos) << problems[2];
    loader->LoadDevLevel = false;
    loader->Levels = {entry(0, true, 1)};
    EXPECT_TRUE(loader->checkLevelList().empty());
    loader->Levels.clear();
    // An empty list is a problem in itself.
    EXPECT_EQ(loader->checkLevelList().size(), 1u);
}

TEST_F(Loader, NextWorldWrapsOverTheCycleWorlds) {
    // The cycle entries name worlds 0, 2 and 5, with 2 listed twice. World 7 belongs to an entry
    // outside the cycle and is never a result.
    loader->Levels = {entry(0, false, 1, 7), entry(1, true, 1, 2), entry(2, true, 1, 0), entry(3, true, 1, 2),
                      entry(4, true, 1, 5)};
    struct Case { int current, next; };
    // The worlds are taken in rising order and wrap from 5 to 0. A current world that is not among
    // them, such as 7 or 3, leads to the lowest one, so 3 gives 0 and not 5.
    for (Case c : {Case{0, 2}, Case{2, 5}, Case{5, 0}, Case{7, 0}, Case{3, 0}})
        EXPECT_EQ(loader->findNextWorldIx(c.current), c.next) << c.current;
}

TEST_F(Loader, LevelListFileRoundTripRenumbersOrder) {
    // Orders 5 and 2 are neither sorted nor consecutive. Saving writes them as they are, in list
    // position; loading replaces them with 0 and 1 by position.
    loader->Levels = {entry(5, true, 1, 0), entry(2, false, 2, 1)};
    loader->Levels[1].boss = true;
    ASSERT_TRUE(loader->saveLevelList());
    auto text = engine::Storage::readFile(dir + "/Resources/levels.json");
    ASSERT_TRUE(text);
    // Pins the layout of the file as well as its content: four-space indentation, and scene as an
    // entry's first key.
    EXPECT_EQ(text->substr(0, 60), "{\n    \"Items\": [\n        {\n            \"scene\": \"L5\",\n      ");
    EXPECT_NE(text->find("\"boss\": true,\n            \"tutorial\": false,\n            \"ix\": 2,\n            \"order\": 2"),
              std::string::npos)
        << *text;
    loader->Levels.clear();
    ASSERT_TRUE(loader->loadLevelList());
    ASSERT_EQ(loader->Levels.size(), 2u);
    EXPECT_EQ(loader->Levels[0].order, 0);
    EXPECT_EQ(loader->Levels[1].order, 1);
    EXPECT_TRUE(loader->Levels[1].boss);
    EXPECT_EQ(loader->Levels[1].scene, "L2");

    // Text where a number belongs makes the load fail, with one error logged and the list in
    // memory kept.
    ASSERT_TRUE(engine::Storage::writeFileAtomic(dir + "/Resources/levels.json", R"({"Items":[{"ix":"x"}]})"));
    EXPECT_FALSE(loader->loadLevelList());
    EXPECT_EQ(loader->Levels.size(), 2u);  // unchanged
    EXPECT_EQ(engine::Log::errorCount(), 1);
    // A missing file, unlike a malformed one, counts as success and also leaves the list alone.
    std::filesystem::remove(dir + "/Resources/levels.json");
    EXPECT_TRUE(loader->loadLevelList());
    EXPECT_EQ(loader->Levels.size(), 2u);
}

TEST_F(Loader, LoadUnloadsLevelScenesAndCallsBackOnceAfterFourFrameEnds) {
    loader->Levels = {entry(0, true, 1), entry(1, true, 2)};
    world.loadScene(3);  // a stray level scene
    int calls = 0;
    bool activeAtCallback = false, inProcessAtCallback = true;
    // Both entries are in the cycle, so level 1 selects the second one, whose build index is 2.
    loader->LoadLevel(1, [&] {
        ++calls;
        activeAtCallback = world.activeScene() && world.activeScene()->buildIndex() == 2;
        inProcessAtCallback = loader->InProcess;
    });
    // Set before LoadLevel returns, without waiting for a frame.
    EXPECT_TRUE(loader->InProcess);
    frames(1);  // end of frame 1: unloads run, the load is requested
    EXPECT_EQ(loadedPaths(), std::vector<std::string>{"scenes/Boot.scene.json"});
    frames(1);  // the scene loads and becomes active
    EXPECT_EQ(world.activeScene()->buildIndex(), 2);
    EXPECT_EQ(calls, 0);
    // Five frames have now run. The scene was active after the second, but the callback comes
    // later than that.
    frames(3);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(activeAtCallback);
    // The flag is already cleared when the callback runs.
    EXPECT_FALSE(inProcessAtCallback);
    EXPECT_EQ(loader->CurrentLevel.ix, 2);
    EXPECT_EQ(loader->loadedLevel, 1);
    // Further frames must neither repeat the callback nor change the loaded scenes.
    frames(10);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(loadedPaths(), (std::vector<std::string>{"scenes/Boot.scene.json", "scenes/Level2.scene.json"}));
    EXPECT_EQ(engine::Log::errorCount(), 0);
}

TEST_F(Loader, ALoadThatCannotFindItsSceneSaysWhatIsMissing) {
    // What is missing is always named; where another entry can be played, it is loaded instead.
    struct Case { std::vector<SceneWrapper> levels; bool dev; int devLevel; const char* expect; int loadedIx; };
    // A loadedIx of -1 means that nothing can be played: no scene is loaded and the callback is
    // not called. In the other cases the named entry is missing, but an entry with a valid build
    // index takes its place.
    const Case cases[] = {
        {{entry(0, true, 7)}, false, 0, "build index 7", -1},
        {{entry(0, false, 1)}, false, 0, "no entry with cycle set", 1},
        {{entry(0, true, 1)}, true, 3, "no entry with ix 3", 1},
        {{entry(0, true, 7), entry(1, true, 2)}, false, 0, "build index 7", 2},
    };
    for (const Case& c : cases) {
        messages.clear();
        loader->Levels = c.levels;
        loader->LoadDevLevel = c.dev;
        loader->DevLevel = c.devLevel;
        bool called = false;
        loader->LoadLevel(0, [&] { called = true; });
        // The callback refers to a local of this loop pass, so the load has to finish within these
        // frames.
        frames(8);
        EXPECT_EQ(called, c.loadedIx >= 0) << c.expect;
        if (c.loadedIx >= 0) {
            EXPECT_EQ(world.activeScene()->buildIndex(), c.loadedIx) << c.expect;
        }
        // Cleared after a failed load too; otherwise the loader would look busy for good.
        EXPECT_FALSE(loader->InProcess);
        std::string all;
        // Joined because a case may log more than one error, and the expected words may be in any
        // of them.
        for (auto& m : messages) all += m + "\n";
        EXPECT_NE(all.find(c.expect), std::string::npos) << all;
    }
}

TEST_F(Loader, DevLevelAndDirectLoads) {
    loader->Levels = {entry(0, true, 1), entry(1, true, 2), entry(2, true, 3)};
    loader->Levels[2].bonus = true;
    loader->Levels[2].world = 4;
    loader->LoadDevLevel = true;
    // DevLevel is compared with an entry's ix, not with a level number. Level 0 would normally
    // load build index 1; here index 2 is loaded.
    loader->DevLevel = 2;
    loader->LoadLevel(0);
    frames(6);
    EXPECT_EQ(world.activeScene()->buildIndex(), 2);
    loader->LoadDevLevel = false;
    // The argument is a world, not a level number: the bonus entry with world 4 has build index 3.
    loader->StartLoadBonusLevel(4);
    frames(6);
    EXPECT_EQ(world.activeScene()->buildIndex(), 3);
    EXPECT_TRUE(loader->CurrentLevel.bonus);
    EXPECT_FALSE(loader->InProcess);
    // The bonus load has also unloaded Level2, so one level scene is left beside the boot scene.
    EXPECT_EQ(loadedPaths(), (std::vector<std::string>{"scenes/Boot.scene.json", "scenes/Level3.scene.json"}));
}

} // namespace
