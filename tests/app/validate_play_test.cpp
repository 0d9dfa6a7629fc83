// `zoraz validate --play` on small broken levels (tests/app/fixtures/levels, written by
// tools/make_levels.py): each fixture has one fault, and the validator names it and only it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

struct Fixture {
    const char* scene;
    const char* problem;  // part of the one problem reported for it; null: none
};

// One fixture per problem kind, and one without faults. The runs allow 5 to 12 s of play instead
// of 15 to 90, so the fixtures stay short enough for the sanitizer build.
const Fixture kFixtures[] = {
    {"Fine", nullptr},
    {"NoFinish", "finish not reached within 22 s of play"},
    {"DirtOutOfReach", "dirt 'Dirt 19' at (-1.55, 1.00, 56.00) is out of the ring's reach"},
    {"GateOutOfReach", "gate 'Gate 2' at (9.00, 0.00, 40.00) is out of the ring's reach"},
    {"PropOnKerb", "'Pillar 1' overlaps the kerb 'Curb R'"},
    {"TooShort", "too short: "},
    {"TooLong", "too long: "},
    {"NoSkill", "playing well does not pay: the bot cleans 16 dirt pieces, less than 1.5 x the 16 of a run without input"},
};

TEST(ValidatePlay, EachBrokenFixtureLevelGetsItsOneProblem) {
    const std::string dir = std::string(ZORAZ_SOURCE_DIR) + "/tests/app/fixtures/levels/";
    std::string cmd = std::string("\"") + ZORAZ_EXE + "\" validate --play --min-play 5 --max-play 12";
    for (const Fixture& f : kFixtures) cmd += " --scene \"" + dir + f.scene + ".scene.json\"";
    cmd += " 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    std::array<char, 4096> buf;
    for (size_t n; (n = fread(buf.data(), 1, buf.size(), p)) > 0;) out.append(buf.data(), n);
    int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << out;

    for (const Fixture& f : kFixtures) {
        SCOPED_TRACE(f.scene);
        const std::string prefix = dir + f.scene + ".scene.json: ";
        std::vector<std::string> problems;
        std::istringstream lines(out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(prefix, 0) == 0) problems.push_back(line.substr(prefix.size()));
        if (!f.problem) {
            EXPECT_TRUE(problems.empty()) << out;
            continue;
        }
        ASSERT_EQ(problems.size(), 1u) << out;
        EXPECT_NE(problems[0].find(f.problem), std::string::npos) << problems[0];
    }
    // One table row per level, with its figures.
    EXPECT_NE(out.find("Fine "), std::string::npos) << out;
    EXPECT_NE(out.find("validate --play: 8 level(s), 7 problem(s)"), std::string::npos) << out;
}

TEST(ValidatePlay, UsageErrorsExitWithOne) {
    for (const char* args : {"--play --jobs 0", "--play --max-play x", "--play --min-play 0", "--play --scene /no/such/file.scene.json",
                             "--play --bogus"}) {
        SCOPED_TRACE(args);
        std::string cmd = std::string("\"") + ZORAZ_EXE + "\" validate " + args + " > /dev/null 2>&1";
        int status = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
    }
}

} // namespace
