// The built game, run headless with a scenario: what its trace reports and what reaches the
// analytics sink in the storage folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/json/json.h"

namespace fs = std::filesystem;

namespace {

// Runs the executable as a child process on a temporary folder and compares two records of the
// run: the trace and the analytics sink in the storage folder. A call to sim writes the scenario,
// runs it and returns the exit code; traced and delivered then reduce each file to short strings
// through the same describe, so the two lists can be compared directly. Storage is kept between
// sim calls within a test, so a test can plant a save beforehand or run again to see what carries
// over.
struct AnalyticsScenario : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/zoraz_analytics_sim_XXXXXX";
        dir = mkdtemp(tmpl);
        // Made up front because a test may write a save here before the first run, and ofstream
        // does not create folders.
        fs::create_directories(dir / "storage");
    }
    void TearDown() override { fs::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // child process starts.
    static void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
    int sim(const std::string& scenario) {
        write(dir / "s.txt", scenario);
        std::string cmd = std::string(ZORAZ_EXE) + " sim --storage " + (dir / "storage").string() + " --scenario " +
                          (dir / "s.txt").string() + " --trace " + (dir / "t.jsonl").string() + " >/dev/null 2>" +
                          (dir / "err.txt").string();
        int status = std::system(cmd.c_str());
        // A run that did not exit normally gives -1, which no real exit code (0 to 255) can equal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // A missing file reads as no lines, so callers get an empty list. A line that does not parse
    // fails the test, but reading goes on.
    static std::vector<nlohmann::json> lines(const fs::path& p) {
        std::vector<nlohmann::json> out;
        std::ifstream in(p);
        std::string l;
        while (std::getline(in, l)) {
            auto r = engine::parseJson(l);
            EXPECT_TRUE(r.ok) << l;
            if (r.ok) out.push_back(r.value);
        }
        return out;
    }
    // "name" (design) or "Status name" (progression), with "=value" when there is one.
    static std::string describe(const nlohmann::json& j) {
        std::string e = j.contains("status") ? j["status"].get<std::string>() + " " : std::string();
        e += j.value("name", std::string());
        if (j.contains("value")) e += "=" + engine::writeJson(j["value"]);
        return e;
    }
    std::vector<std::string> traced() {
        std::vector<std::string> out;
        for (auto& j : lines(dir / "t.jsonl"))
            if (j["ev"] == "analytics") out.push_back(describe(j));
        return out;
    }
    // The sink is taken whole, without the "ev" filter that the trace needs for its other records.
    std::vector<std::string> delivered() {
        std::vector<std::string> out;
        for (auto& j : lines(dir / "storage" / "analytics_sink.jsonl")) out.push_back(describe(j));
        return out;
    }
    std::string error() {
        std::ifstream in(dir / "err.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(AnalyticsScenario, AFreshInstallFailsALevelTwiceThenWinsIt) {
    // Each clock step comes between BeginGame and the end of that attempt, so the attempts last
    // 10, 20 and 30 seconds.
    const int code = sim(
        "until-state StartMenu\n"
        "call GameController BeginGame\n"
        "clock +10\n"
        "call GameController LoseLevel_Cmd\n"
        "call GameController RestartLevel false\n"
        "until-state StartMenu\n"
        "call GameController BeginGame\n"
        "clock +20\n"
        "call GameController LoseLevel_Cmd\n"
        "call GameController RestartLevel false\n"
        "until-state StartMenu\n"
        "call GameController BeginGame\n"
        "clock +30\n"
        "call GameController WinLevel_Cmd\n"
        "quit\n");
    ASSERT_EQ(code, 0) << error();
    std::vector<std::string> got = traced();
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], "GameLaunched");
    EXPECT_EQ(got[1], "Session:0:Started=0");
    auto count = [&](const std::string& e) { return std::count(got.begin(), got.end(), e); };
    EXPECT_EQ(count("Start Level 0"), 3);
    EXPECT_EQ(count("Fail Level 0"), 2);
    EXPECT_EQ(count("Levels:0:Failed"), 2);
    EXPECT_EQ(count("Complete Level 0"), 1);
    EXPECT_EQ(count("Levels:0:Completed=60"), 1) << "the three attempts: 10 + 20 + 30 s";
    int started = 0;
    // rfind with position 0 matches only at the start of the text, so the value after "=" stays
    // open. One such event is expected although the level starts three times.
    for (auto& e : got) started += e.rfind("Levels:0:Started=", 0) == 0;
    EXPECT_EQ(started, 1);
    EXPECT_EQ(got.back().rfind("Session:0:Played=", 0), 0u) << got.back();
    // Everything sent also reached the sink, in the same order, by the end of the run.
    EXPECT_EQ(delivered(), got);
}

TEST_F(AnalyticsScenario, AtNinetyNineSessionsTheQuitSendsTheLastSessionEventAndNothingAfter) {
    // The launch flag is already set, so the list opens with the session event and not with
    // GameLaunched.
    write(dir / "storage" / "AnalyticsModel.save", R"({"GameLauched":true,"NumSessions":99})");
    ASSERT_EQ(sim("frames 5\nfocus gain\nquit\n"), 0) << error();
    std::vector<std::string> got = traced();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], "Session:99:Started=0");
    EXPECT_EQ(got[1], "Session:99:Started=0");
    EXPECT_EQ(got[2].rfind("Session:99:Played=", 0), 0u) << got[2];
    std::ifstream in(dir / "storage" / "AnalyticsModel.save");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The events still carry 99 while the save already reads 100, and that stored count is what
    // the next run starts from.
    EXPECT_NE(saved.find(R"("NumSessions":100)"), std::string::npos) << saved;

    ASSERT_EQ(sim("frames 5\nfocus gain\nquit\n"), 0) << error();
    // The same scenario with a stored count of 100 sends nothing: 99 is still reported, 100 is
    // not.
    EXPECT_TRUE(traced().empty());
}

} // namespace
