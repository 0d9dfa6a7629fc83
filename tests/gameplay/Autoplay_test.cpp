// The bot plays through all the worlds from the start menu to the win, and the same seed gives the
// same run byte for byte. The sanitizer build takes 5 to 12 ms a frame, so the run is made of
// stretches that each start from a save: the first level, the first level of each later world,
// and the loop's step from the last level back into the first world. Each stretch runs twice,
// all in parallel. (`zoraz validate --play` plays every level in CI, in the release build.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "flow/Singleton.h"
#include "levels/ZorazLoader.h"
#include "platform/core/world.h"
#include "platform/scene/assets.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"

namespace app {
void registerGameTypes();
}

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

struct Stretch {
    int first = 0, count = 0;
    std::vector<std::string> scenes;  // the scene files of its levels, in the data folder
};

// The stretches of the shipped level list: the first level from a fresh start, the first level
// of every later world, and the step from the last level before the loop back into the first
// world.
std::vector<Stretch> worldStretches() {
    engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
    app::registerGameTypes();
    std::vector<Stretch> out;
    {
        engine::World scratch;
        scratch.beginBuild();
        if (engine::installSceneData(scratch) && scratch.loadScene(0))
            if (ZorazLoader* loader = scratch.findFirst<ZorazLoader>(true)) {
                const std::vector<std::string> list = scratch.buildList();
                auto scene = [&](int n) {
                    auto e = loader->findSceneByLevelIx(n);
                    return e && e->ix >= 0 && static_cast<size_t>(e->ix) < list.size() ? list[static_cast<size_t>(e->ix)]
                                                                                     : std::string();
                };
                out.push_back({0, 1, {scene(0)}});
                std::set<int> seen;  // orders of the entries played so far
                for (int n = 0;; ++n) {
                    auto a = loader->findSceneByLevelIx(n), b = loader->findSceneByLevelIx(n + 1);
                    if (!a || !b) break;
                    seen.insert(a->order);
                    if (seen.count(b->order)) {
                        out.push_back({n, 2, {scene(n), scene(n + 1)}});
                        break;
                    }
                    if (a->world != b->world) out.push_back({n + 1, 1, {scene(n + 1)}});
                }
            }
    }
    engine::Assets::clear();
    Kernel::resetSingletons();
    engine::Storage::setDataFolder("assets");
    return out;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

int runSim(const std::filesystem::path& dir, const Stretch& s, const std::string& trace, const std::string& extra) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    // The game starts where its save says.
    std::ofstream(dir / "GameModel.save") << "{\"Level\":" << s.first << ",\"Money\":0}";
    std::string cmd = std::string("\"") + ZORAZ_EXE + "\" sim --autoplay --levels " + std::to_string(s.count) +
                      " --seed 7 --storage \"" + dir.string() + "\" --trace \"" + trace + "\" " + extra + " > /dev/null 2> \"" +
                      dir.string() + ".err\"";
    return std::system(cmd.c_str());
}

TEST(Autoplay, PlaysThroughEveryWorldToTheWinAndTheSameSeedGivesTheSameTrace) {
    namespace fs = std::filesystem;
    const std::vector<Stretch> parts = worldStretches();
    // The shipped list: the start, the second and third worlds, and the way back to the first.
    ASSERT_EQ(parts.size(), 4u);
    // The second world brings the blades.
    ASSERT_EQ(parts[1].scenes.size(), 1u);
    EXPECT_GT(count(slurp(std::string(ZORAZ_SOURCE_DIR) + "/assets/" + parts[1].scenes[0]), "\"templates/Blade.template.json\""), 0u);

    fs::path base = fs::temp_directory_path() / ("zoraz-autoplay-" + std::to_string(::getpid()));
    fs::remove_all(base);
    std::vector<std::future<int>> runs;
    for (size_t i = 0; i < parts.size(); ++i)
        for (const char* copy : {"a", "b"}) {
            fs::path dir = base / (std::to_string(i) + copy);
            std::string trace = dir.string() + ".jsonl";
            // The second copy also times its frames, which must leave the run itself untouched.
            std::string extra = copy[0] == 'b' ? "--frame-times" : "";
            runs.push_back(std::async(std::launch::async,
                                      [dir, part = parts[i], trace, extra] { return runSim(dir, part, trace, extra); }));
        }
    for (auto& r : runs) ASSERT_EQ(r.get(), 0);

    std::set<int> won;
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE("levels from " + std::to_string(parts[i].first));
        const std::string a = slurp((base / (std::to_string(i) + "a")).string() + ".jsonl");
        const std::string b = slurp((base / (std::to_string(i) + "b")).string() + ".jsonl");
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "traces differ";
        const std::string timed = slurp((base / (std::to_string(i) + "b")).string() + ".err");
        EXPECT_NE(timed.find(" frames: p50 "), std::string::npos) << timed;
        EXPECT_NE(a.find("\"ev\":\"gate\""), std::string::npos);
        EXPECT_NE(a.find("\"ev\":\"dirt\""), std::string::npos);
        EXPECT_NE(a.find("\"ev\":\"foam\""), std::string::npos);
        // Each blade of the stretch's levels cuts its target once, as the body comes by.
        size_t blades = 0;
        for (const std::string& scene : parts[i].scenes)
            blades += count(slurp(std::string(ZORAZ_SOURCE_DIR) + "/assets/" + scene), "\"templates/Blade.template.json\"");
        EXPECT_EQ(count(a, "\"ev\":\"slice\""), blades);
        // Winning level n raises the model's level to n + 1.
        std::istringstream lines(a);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("\"ev\":\"state\"") == std::string::npos || line.find("\"LevelCompleted\"") == std::string::npos)
                continue;
            size_t k = line.find("\"level\":");
            ASSERT_NE(k, std::string::npos);
            won.insert(std::atoi(line.c_str() + k + 8) - 1);
        }
    }
    std::set<int> expected;
    for (const Stretch& p : parts)
        for (int n = p.first; n < p.first + p.count; ++n) expected.insert(n);
    EXPECT_EQ(won, expected);
    fs::remove_all(base);
}

} // namespace
