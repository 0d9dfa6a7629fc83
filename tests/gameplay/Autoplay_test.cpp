// The bot plays every level of the shipped list, through all the worlds, from the start menu to
// the win, and the same seed gives the same run byte for byte. The list is played in stretches of
// consecutive level numbers, each started from a save at its first level, and every stretch runs
// twice; all runs go in parallel, since the sanitizer build is slow.
#include <gtest/gtest.h>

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

// The level number of every entry of the shipped level list, in ascending order.
std::vector<int> shippedLevelNumbers() {
    engine::Storage::setDataFolder(ZORAZ_SOURCE_DIR "/assets");
    app::registerGameTypes();
    std::vector<int> out;
    {
        engine::World scratch;
        scratch.beginBuild();
        if (engine::installSceneData(scratch) && scratch.loadScene(0))
            if (ZorazLoader* loader = scratch.findFirst<ZorazLoader>(true)) out = loader->firstLevelNumbers();
    }
    engine::Assets::clear();
    Kernel::resetSingletons();
    engine::Storage::setDataFolder("assets");
    std::sort(out.begin(), out.end());
    return out;
}

struct Stretch {
    int first = 0, count = 0;
};

// Consecutive level numbers, at most `most` levels a stretch.
std::vector<Stretch> stretches(const std::vector<int>& levels, int most) {
    std::vector<Stretch> out;
    for (int n : levels) {
        if (n < 0) continue;
        if (out.empty() || out.back().first + out.back().count != n || out.back().count == most) out.push_back({n, 0});
        ++out.back().count;
    }
    return out;
}

int runSim(const std::filesystem::path& dir, const Stretch& s, const std::string& trace) {
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    // The game starts where its save says.
    std::ofstream(dir / "GameModel.save") << "{\"Level\":" << s.first << ",\"Money\":0}";
    std::string cmd = std::string("\"") + ZORAZ_EXE + "\" sim --autoplay --levels " + std::to_string(s.count) +
                      " --seed 7 --storage \"" + dir.string() + "\" --trace \"" + trace + "\" > /dev/null 2>&1";
    return std::system(cmd.c_str());
}

TEST(Autoplay, PlaysEveryLevelOfEveryWorldToTheWinAndTheSameSeedGivesTheSameTrace) {
    namespace fs = std::filesystem;
    const std::vector<int> levels = shippedLevelNumbers();
    ASSERT_FALSE(levels.empty());
    ASSERT_GE(levels.front(), 0) << "an entry of the level list is never played";
    const std::vector<Stretch> parts = stretches(levels, 7);

    fs::path base = fs::temp_directory_path() / ("zoraz-autoplay-" + std::to_string(::getpid()));
    fs::remove_all(base);
    std::vector<std::future<int>> runs;
    for (size_t i = 0; i < parts.size(); ++i)
        for (const char* copy : {"a", "b"}) {
            fs::path dir = base / (std::to_string(i) + copy);
            std::string trace = dir.string() + ".jsonl";
            runs.push_back(std::async(std::launch::async, [dir, part = parts[i], trace] { return runSim(dir, part, trace); }));
        }
    for (auto& r : runs) ASSERT_EQ(r.get(), 0);

    std::set<int> won;
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE("levels from " + std::to_string(parts[i].first));
        const std::string a = slurp((base / (std::to_string(i) + "a")).string() + ".jsonl");
        const std::string b = slurp((base / (std::to_string(i) + "b")).string() + ".jsonl");
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "traces differ";
        EXPECT_NE(a.find("\"ev\":\"gate\""), std::string::npos);
        EXPECT_NE(a.find("\"ev\":\"dirt\""), std::string::npos);
        EXPECT_NE(a.find("\"ev\":\"foam\""), std::string::npos);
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
    EXPECT_EQ(won, std::set<int>(levels.begin(), levels.end()));
    fs::remove_all(base);
}

} // namespace
