// The bot plays every shipped level from the start menu to the win, and the same seed gives the
// same run byte for byte, whether or not its frames are timed. Both runs go in parallel: the sanitizer build is slow.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

std::string slurp(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

int runSim(const std::string& dir, const std::string& trace, const std::string& extra = "",
           const std::string& errFile = "/dev/null") {
    std::string cmd = std::string("\"") + ZORAZ_EXE + "\" sim --autoplay --seed 7 --storage \"" + dir + "\" --trace \"" +
                      trace + "\" " + extra + " > /dev/null 2> \"" + errFile + "\"";
    return std::system(cmd.c_str());
}

TEST(Autoplay, PlaysEveryShippedLevelToTheWinAndTheSameSeedGivesTheSameTrace) {
    namespace fs = std::filesystem;
    fs::path base = fs::temp_directory_path() / ("zoraz-autoplay-" + std::to_string(::getpid()));
    fs::remove_all(base);
    fs::create_directories(base / "a");
    fs::create_directories(base / "b");
    std::string ta = (base / "a.jsonl").string(), tb = (base / "b.jsonl").string();
    auto first = std::async(std::launch::async, [&] { return runSim((base / "a").string(), ta); });
    // The second run also times its frames, which must leave the run itself untouched.
    const std::string errB = (base / "b.err").string();
    int second = runSim((base / "b").string(), tb, "--frame-times", errB);
    ASSERT_EQ(first.get(), 0);
    ASSERT_EQ(second, 0);
    const std::string a = slurp(ta), b = slurp(tb);
    ASSERT_FALSE(a.empty());
    EXPECT_TRUE(a == b) << "traces differ";
    EXPECT_NE(slurp(errB).find(" frames: p50 "), std::string::npos) << slurp(errB);

    // Every shipped level reached LevelCompleted: levels 0..n-1 each moved on by one.
    std::ifstream build(std::string(ZORAZ_SOURCE_DIR) + "/assets/build.json");
    std::string list((std::istreambuf_iterator<char>(build)), {});
    // The build list also holds the boot scene and the UI kit's demo: the levels are the Level scenes.
    size_t shipped = 0;
    for (size_t p = list.find("scenes/Level"); p != std::string::npos; p = list.find("scenes/Level", p + 1)) ++shipped;
    std::set<int> won;
    std::istringstream lines(a);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("\"ev\":\"state\"") == std::string::npos || line.find("\"LevelCompleted\"") == std::string::npos)
            continue;
        size_t k = line.find("\"level\":");
        ASSERT_NE(k, std::string::npos);
        won.insert(std::atoi(line.c_str() + k + 8));
    }
    std::set<int> expected;
    for (size_t i = 1; i <= shipped; ++i) expected.insert(static_cast<int>(i));
    EXPECT_EQ(won, expected);
    EXPECT_NE(a.find("\"ev\":\"gate\""), std::string::npos);
    EXPECT_NE(a.find("\"ev\":\"dirt\""), std::string::npos);
    EXPECT_NE(a.find("\"ev\":\"foam\""), std::string::npos);
    // The blade level's three blades each cut their target once, as the body comes by.
    size_t slices = 0;
    for (size_t p = a.find("\"ev\":\"slice\""); p != std::string::npos; p = a.find("\"ev\":\"slice\"", p + 1)) ++slices;
    EXPECT_EQ(slices, 3u);
    fs::remove_all(base);
}

} // namespace
