// The zoraz executable as scripts and CI use it: exit codes, trace records, validation.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <functional>
#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/json/json.h"

namespace fs = std::filesystem;

namespace {

// Starts the executable through the shell and judges it from outside, by exit code, error text,
// trace file and printed validation problems. The usual way is run, which returns the code with
// the error output; tests that need standard output open a pipe with popen. CliFixture builds a
// small valid data folder for each test, which validation tests then break in chosen places. The
// tests expect 0 for success, 1 for a refused command line or failed validation, and 2 for a
// scenario that cannot be read or carried out.
struct Result {
    int code;
    std::string err;
};

// Runs the executable with `args` (shell words); a run still going after `seconds` is stopped
// and reads as exit code 124. `env` goes in front (e.g. "env -u DISPLAY").
Result run(const std::string& args, int seconds = 120, const std::string& env = "") {
    // The process id keeps test processes that run at the same time from sharing one error file.
    std::string errFile = (fs::temp_directory_path() / ("zoraz_cli_err_" + std::to_string(::getpid()))).string();
    // With -k 5, a run that ignores the first stop signal is killed five seconds later. The words
    // in env come before timeout, so the executable inherits the changed environment through it.
    std::string cmd = env + " timeout -k 5 " + std::to_string(seconds) + " " + std::string(ZORAZ_EXE) + " " + args +
                      " 2>" + errFile + " >/dev/null";
    int status = std::system(cmd.c_str());
    std::ifstream in(errFile);
    std::stringstream ss;
    ss << in.rdbuf();
    fs::remove(errFile);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ss.str()};
}

// Creates missing parent folders, so a nested path such as data/scenes/Boot.scene.json needs no
// preparation.
void write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// Only the cycle flag varies. With true the level list is valid; with false its single level does
// not cycle, which validation must report.
std::string bootScene(bool cycle) {
    return std::string(R"({"objects": [{"name": "Loader", "components": [{"type": "ZorazLoader", "fields":
        {"Levels": [{"scene": "Level1", "cycle": )") + (cycle ? "true" : "false") + R"(, "ix": 1}]}}]}]})";
}

// The smallest level scene the game can play: one LevelController.
const char* const kPlayableLevel = R"({"objects": [{"name": "Level", "components": [{"type": "LevelController"}]}]})";

// A tiny data folder: a boot scene with a level list and one level scene.
struct CliFixture : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/zoraz_cli_XXXXXX";
        dir = mkdtemp(tmpl);
        // The order here sets the scene indexes: Boot is 0 and Level1 is 1, the "ix" that
        // bootScene refers to.
        write(dir / "data/build.json", R"({"scenes": ["scenes/Boot.scene.json", "scenes/Level1.scene.json"]})");
        write(dir / "data/scenes/Boot.scene.json", bootScene(true));
        write(dir / "data/scenes/Level1.scene.json", kPlayableLevel);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Naming the storage folder keeps what a run saves inside the test's own folder, which
    // TearDown deletes.
    std::string common() const {
        return "--data " + (dir / "data").string() + " --storage " + (dir / "storage").string();
    }
    // Unlike readTrace further down, a line that is not valid JSON fails the test here, because
    // the trace format itself is being checked.
    std::vector<nlohmann::json> traceLines(const fs::path& p) {
        std::vector<nlohmann::json> out;
        std::ifstream in(p);
        std::string line;
        while (std::getline(in, line)) {
            auto r = engine::parseJson(line);
            EXPECT_TRUE(r.ok) << line << ": " << r.error;
            if (r.ok) out.push_back(r.value);
        }
        return out;
    }
};

TEST_F(CliFixture, SimWritesTraceWithBootSceneRecords) {
    fs::path trace = dir / "t.jsonl";
    Result r = run("sim --frames 10 --trace " + trace.string() + " " + common());
    ASSERT_EQ(r.code, 0) << r.err;
    auto lines = traceLines(trace);
    ASSERT_FALSE(lines.empty());
    bool load = false, active = false;
    for (auto& l : lines) {
        EXPECT_TRUE(l.contains("f") && l["f"].is_number_integer());
        EXPECT_TRUE(l.contains("ev") && l["ev"].is_string());
        // The record is not const, so a missing key reads as null and the comparison is simply
        // false for other kinds of record.
        if (l["ev"] == "scene" && l["op"] == "load" && l["ix"] == 0 && l["path"] == "scenes/Boot.scene.json") load = true;
        if (l["ev"] == "scene" && l["op"] == "active" && l["ix"] == 0) active = true;
    }
    EXPECT_TRUE(load);
    EXPECT_TRUE(active);
}

TEST_F(CliFixture, ExitCodes) {
    struct Case { std::string scenario; int code; std::string inErr; };
    // The last number of until-field is a time limit in seconds, so "DevLevel 5 0.1" waits 0.1 s
    // for the value 5 and then reports the 0 it found. In the last case the frame count after quit
    // lies far above the permitted 1000000, yet the expected code is 0, so lines after quit must
    // not be acted on.
    std::vector<Case> cases = {
        {"frames 3\n# a comment\nseconds 0.5\n", 0, ""},
        {"frames 2\nfly away\n", 2, ":2: unknown command 'fly'"},
        {"frames x\n", 2, ":1: frames: 'x' is not a whole number"},
        {"call NoSuchType Foo\n", 2, "unknown type 'NoSuchType'"},
        {"tap 1.5 0.5\n", 2, "fractions"},
        {"until-field ZorazLoader InProcess false 1\n", 0, ""},
        {"until-field ZorazLoader DevLevel 5 0.1\n", 2, ":1: until-field ZorazLoader DevLevel 5: not reached within 0.1 s (it reads 0)"},
        {"until-field ZorazLoader Nothing 5\n", 2, "has no field or property 'Nothing'"},
        {"clock +45\nfocus lose\nfocus gain\nkey w\ntap 0.5 0.5\npress 0.2 0.2\nmove 0.3 0.3\nrelease\nquit\nframes 99999999\n", 0, ""},
    };
    for (auto& c : cases) {
        write(dir / "s.txt", c.scenario);
        Result r = run("sim --scenario " + (dir / "s.txt").string() + " " + common());
        EXPECT_EQ(r.code, c.code) << c.scenario << r.err;
        // An empty inErr means that only the exit code is checked.
        if (!c.inErr.empty()) {
            EXPECT_NE(r.err.find(c.inErr), std::string::npos) << r.err;
        }
    }
    // A faulty command line gives 1, where a faulty scenario gives 2. No data folder is passed, so
    // the refusal cannot depend on one.
    EXPECT_EQ(run("sim --frames").code, 1);
    EXPECT_EQ(run("sim --bogus").code, 1);
    // Malformed values stand next to well-formed ones that are still refused, such as the window
    // 10x10 and the negative inset -5.
    for (const char* bad : {"--console maybe", "--window 390", "--window 10x10", "--window 390xabc", "--safe-area 1,2,3",
                            "--safe-area 0,0,-5,0"})
        EXPECT_EQ(run(std::string("sim ") + bad + " --frames 1 " + common()).code, 1) << bad;
    // The same kinds of option with good values pass, so the refusals above come from the values
    // and not from the options.
    EXPECT_EQ(run("sim --console off --safe-area 0,0,47,34 --frames 1 " + common()).code, 0);
    EXPECT_EQ(run("nonsense").code, 1);
}

TEST_F(CliFixture, ValidateReportsFileAndPath) {
    // Two faults in one file: the second must be reported as well, so validation may not stop at
    // the first.
    write(dir / "data/scenes/Level1.scene.json",
          R"({"objects": [{"name": "A", "components": [{"type": "NoSuchComponent"}]}, {"name": "B", "position": [1, 2]}]})");
    Result bad = run("validate --data " + (dir / "data").string());
    std::string out;
    {
        // The problem list goes to standard output, which run throws away, so the command is
        // started again through a pipe.
        std::string cmd = std::string(ZORAZ_EXE) + " validate --data " + (dir / "data").string() + " 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        pclose(p);
    }
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(out.find("scenes/Level1.scene.json: objects[0].components[0].type: unknown component type 'NoSuchComponent'"),
              std::string::npos) << out;
    EXPECT_NE(out.find("scenes/Level1.scene.json: objects[1].position: expected an array of 3 numbers"), std::string::npos)
        << out;

    write(dir / "data/scenes/Level1.scene.json", kPlayableLevel);
    EXPECT_EQ(run("validate --data " + (dir / "data").string()).code, 0);
    // JSON cut off in the middle: a file that cannot be parsed must fail validation too.
    write(dir / "data/scenes/Level1.scene.json", R"({"objects": [)");
    EXPECT_EQ(run("validate --data " + (dir / "data").string()).code, 1);
    // The level is made valid again first, so the boot scene's level list is the only thing left
    // to complain about.
    write(dir / "data/scenes/Level1.scene.json", kPlayableLevel);
    write(dir / "data/scenes/Boot.scene.json", bootScene(false));
    std::string cmd = std::string(ZORAZ_EXE) + " validate --data " + (dir / "data").string() + " 2>/dev/null";
    std::string listOut;
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (fgets(buf, sizeof buf, p)) listOut += buf;
    // pclose returns the raw wait status, not the exit code; comparing with 0 is enough to tell
    // failure from success.
    EXPECT_NE(pclose(p), 0);
    EXPECT_NE(listOut.find("scenes/Boot.scene.json: level list:"), std::string::npos) << listOut;
    EXPECT_NE(listOut.find("cycle"), std::string::npos) << listOut;
}

// A copied build reads the data next to itself, wherever it is started from; nothing of the
// machine it was built on is baked in. Without --data it validates <its folder>/assets.
TEST_F(CliFixture, CopiedBuildFindsItsDataNextToItself) {
    fs::create_directories(dir / "copy");
    fs::copy_file(ZORAZ_EXE, dir / "copy/zoraz");
    // Adds the owner's rights and leaves the other permission bits as they are, so the copy can be
    // run.
    fs::permissions(dir / "copy/zoraz", fs::perms::owner_all, fs::perm_options::add);
    // Runs the copy from the given working folder without --data, so the data folder has to be
    // found from the executable's own place. If cd fails, && keeps the copy from running.
    auto validateIn = [&](const fs::path& cwd) {
        std::string cmd = "cd " + cwd.string() + " && " + (dir / "copy/zoraz").string() + " validate 2>/dev/null";
        std::string out;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        int status = pclose(p);
        return std::make_pair(WIFEXITED(status) ? WEXITSTATUS(status) : -1, out);
    };
    // No data next to the copy: the problem names the copy's own folder.
    auto [missingCode, missingOut] = validateIn(dir);
    EXPECT_EQ(missingCode, 1) << missingOut;
    EXPECT_NE(missingOut.find((dir / "copy/assets").string()), std::string::npos) << missingOut;
    EXPECT_EQ(missingOut.find(ZORAZ_SOURCE_DIR), std::string::npos) << missingOut;

    // Moving the folder, not copying it, leaves no data at the old place that could be read by
    // chance.
    fs::rename(dir / "data", dir / "copy/assets");
    auto [code, out] = validateIn(fs::temp_directory_path());
    EXPECT_EQ(code, 0) << out;
    EXPECT_NE(out.find("no problems in " + (dir / "copy/assets").string()), std::string::npos) << out;
}

} // namespace

namespace {

// Skips lines that do not parse, since the callers only look for certain records.
std::vector<nlohmann::json> readTrace(const fs::path& p) {
    std::vector<nlohmann::json> out;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        auto r = engine::parseJson(line);
        if (r.ok) out.push_back(r.value);
    }
    return out;
}

// The shipped game, driven by a scenario through the real controller.
TEST(CliGame, WinMovesToTheNextLevelAndTheLevelSurvivesARestart) {
    char tmpl[] = "/tmp/zoraz_game_XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    fs::path trace = dir / "t.jsonl";
    std::string scenario = std::string(ZORAZ_SOURCE_DIR) + "/tests/scenarios/win_and_next.txt";
    // No --data here: the run uses the executable's default data, not the fixture's tiny folder.
    Result r = run("sim --scenario " + scenario + " --trace " + trace.string() + " --storage " + (dir / "s").string());
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> states;
    bool saved = false, level1Loaded = false;
    for (auto& l : readTrace(trace)) {
        if (l["ev"] == "state") states.push_back(l["state"].get<std::string>());
        // Levels count from 0, so winning the first one must store 1, and the saved text has to
        // match exactly.
        if (l["ev"] == "save" && l["text"] == "{\"Level\":1}") saved = true;
        if (l["ev"] == "scene" && l["op"] == "load" && l["ix"] == 2) level1Loaded = true;  // level 1 is the second entry
    }
    // The whole list is compared, so an extra or missing state fails too. The second Loading and
    // StartMenu belong to the next level.
    EXPECT_EQ(states, (std::vector<std::string>{"Loading", "StartMenu", "Game", "LevelCompleted", "Loading", "StartMenu"}));
    EXPECT_TRUE(saved);
    EXPECT_TRUE(level1Loaded);

    // A second run on the same storage folder starts at level 1.
    fs::path trace2 = dir / "t2.jsonl";
    r = run("sim --frames 10 --trace " + trace2.string() + " --storage " + (dir / "s").string());
    ASSERT_EQ(r.code, 0) << r.err;
    // Only the first state record counts, with -1 meaning none seen yet. The stored level must be
    // there from the start, not reached later in the run.
    int firstLevel = -1;
    for (auto& l : readTrace(trace2))
        if (l["ev"] == "state" && firstLevel < 0) firstLevel = l["level"].get<int>();
    EXPECT_EQ(firstLevel, 1);
    fs::remove_all(dir);
}

} // namespace

namespace {

TEST_F(CliFixture, ScenarioNumbersNamesAndLinesAreChecked) {
    struct Case { std::string scenario; int code; std::string inErr; };
    // "until-view NoSuchView 1e12" has two faults and must report the range, so the number is
    // checked before the name. The error quotes the number as written, 1e12, not expanded. Lines
    // ending in \r\n must work like plain ones, both for the commands and for the line number in
    // an error.
    const std::vector<Case> cases = {
        {"frames 99999999999\n", 2, ":1: frames: 99999999999 is outside the allowed range 0..1000000"},
        {"frames 2.5\n", 2, ":1: frames: '2.5' is not a whole number"},
        {"seconds 1e9\n", 2, ":1: seconds: 1e9 is outside the allowed range 0..10000"},
        {"seconds 1e30\n", 2, ":1: seconds: 1e30 is outside the allowed range 0..10000"},
        {"seconds -1\n", 2, ":1: seconds: -1 is outside the allowed range 0..10000"},
        {"until-view NoSuchView 1e12\n", 2, ":1: until-view: 1e12 is outside the allowed range 0..10000"},
        {"until-view NoSuchView 1\n", 2, ":1: until-view: unknown screen type 'NoSuchView'"},
        {"until-state Game 1e30\n", 2, ":1: until-state: 1e30 is outside the allowed range 0..10000"},
        {"until-state Gmae 1\n", 2, ":1: until-state: unknown state 'Gmae'"},
        {"until-state StartMenu -2\n", 2, ":1: until-state: -2 is outside the allowed range"},
        {"until-field ZorazLoader InProcess false 1e20\n", 2, ":1: until-field: 1e20 is outside the allowed range"},
        {"clock +1e300\n", 2, ":1: clock: 1e300 is outside the allowed range 0..1000000000"},
        {"frames 2\r\n# a comment\r\nseconds 0.1\r\n", 0, ""},
        {"frames 1\r\nfly\r\n", 2, ":2: unknown command 'fly'"},
    };
    for (auto& c : cases) {
        write(dir / "s.txt", c.scenario);
        // If a huge count slipped past the range check, the run would be stopped after 60 seconds
        // and read as 124, not hold up the tests.
        Result r = run("sim --scenario " + (dir / "s.txt").string() + " " + common(), 60);
        EXPECT_EQ(r.code, c.code) << c.scenario << r.err;
        if (!c.inErr.empty()) {
            EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.scenario << r.err;
        }
    }
    // A runaway line is named, not echoed whole.
    write(dir / "s.txt", std::string(10 << 20, 'x') + "\n");
    // The line is 10 << 20 = 10485760 characters long. The error must give its start and that
    // length and stay under 2000 characters in all.
    Result r = run("sim --scenario " + (dir / "s.txt").string() + " " + common(), 60);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(":1: unknown command 'xxxx"), std::string::npos) << r.err.substr(0, 300);
    EXPECT_NE(r.err.find("(10485760 characters)"), std::string::npos) << r.err.substr(0, 300);
    EXPECT_LT(r.err.size(), 2000u);
}

TEST_F(CliFixture, AScenarioThatIsNoRegularFileIsAnError) {
    fs::create_directories(dir / "folder.txt");
    // Opening a FIFO for reading normally waits for a writer, and none ever comes here, so the
    // file's type has to be looked at before it is opened.
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0644), 0);
    struct Case { const char* name; const char* inErr; };
    const Case cases[] = {
        {"folder.txt", "is a directory, not a regular file"},
        {"fifo.txt", "is a FIFO (named pipe), not a regular file"},
        {"missing.txt", "No such file or directory"},
    };
    for (const Case& c : cases) {
        // The 30 second limit turns a run stuck on the FIFO into code 124, which fails the check
        // for 2.
        Result r = run("sim --scenario " + (dir / c.name).string() + " " + common(), 30);
        EXPECT_EQ(r.code, 2) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.inErr), std::string::npos) << c.name << ": " << r.err;
    }
}

TEST_F(CliFixture, EmptyPathOptionsAreRefused) {
    const fs::path home = dir / "home";
    for (const char* opt : {"--storage", "--data", "--scenario", "--trace"}) {
        // The quotes make the shell pass a real empty argument; without them the option would have
        // no value at all. With HOME redirected and XDG_DATA_HOME empty, a run that fell back to
        // the default storage would write below dir/home, where the check at the end can see it.
        Result r = run(std::string("sim --frames 1 ") + opt + " ''", 60, "env HOME=" + home.string() + " XDG_DATA_HOME=");
        EXPECT_EQ(r.code, 1) << opt << ": " << r.err;
        EXPECT_NE(r.err.find(std::string(opt) + " needs a path, not an empty text"), std::string::npos) << r.err;
    }
    Result v = run("validate --data ''", 60);
    EXPECT_EQ(v.code, 1) << v.err;
    EXPECT_NE(v.err.find("--data needs a path"), std::string::npos) << v.err;
    EXPECT_FALSE(fs::exists(home / ".local/share/zoraz")) << "the player's own folder must not be touched";
}

TEST_F(CliFixture, PlayWithoutADisplayEndsHeadless) {
    // No frame count: an invisible window would run for ever; the headless run ends by itself.
    Result r = run("play " + common(), 120, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
    // Code 0 also rules out the time limit, which would read as 124.
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("no window could be opened; running headless instead"), std::string::npos) << r.err;
}

TEST_F(CliFixture, ValidateFindsWhatWouldOnlyFailAtRunTime) {
    const fs::path level = dir / "data/scenes/Level1.scene.json";
    // Each case puts its own faulty level in place through make, and expect is the text that
    // validate must then print.
    struct Case { std::string name; std::function<void()> make; std::string expect; };
    const std::vector<Case> cases = {
        {"a folder", [&] { fs::create_directories(level); },
         "build.json: scenes[1]: scene file 'scenes/Level1.scene.json': is a directory, not a regular file"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(level.c_str(), 0644), 0); },
         "scenes/Level1.scene.json: is a FIFO (named pipe), not a regular file"},
        {"no LevelController", [&] { write(level, R"({"objects": [{"name": "Ground"}]})"); },
         "scenes/Level1.scene.json: level scene 'Level1' holds no LevelController"},
        {"an unknown shape", [&] {
             write(level, R"({"objects": [{"name": "Level", "components": [{"type": "LevelController"},
                   {"type": "ProceduralMesh", "fields": {"shape": "cube"}}]}]})");
         },
         "scenes/Level1.scene.json: objects[0].components[1].fields.shape: unknown value \"cube\""},
    };
    for (const Case& c : cases) {
        // The case before may have left a folder or a FIFO here. Writing could not replace the
        // folder, and opening the FIFO for writing would wait for a reader.
        fs::remove_all(level);
        // An ASSERT that fails inside make leaves only that lambda, and the loop goes on to
        // validate.
        c.make();
        std::string out;
        // The time limit is needed for the FIFO case, where a validator that opened the file would
        // wait for ever.
        std::string cmd = "timeout -k 5 60 " + std::string(ZORAZ_EXE) + " validate --data " + (dir / "data").string() +
                          " 2>/dev/null";
        FILE* p = popen(cmd.c_str(), "r");
        char buf[512];
        while (fgets(buf, sizeof buf, p)) out += buf;
        const int status = pclose(p);
        // The exact code 1 is required because a run stopped by the time limit would end with 124,
        // which is also not zero.
        EXPECT_EQ(WEXITSTATUS(status), 1) << c.name << ": " << out;
        EXPECT_NE(out.find(c.expect), std::string::npos) << c.name << ": " << out;
    }
}

} // namespace
