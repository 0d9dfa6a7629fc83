// The scenario `ads` command reaches the simulated network through the built executable.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs the executable as a separate process on a small throwaway project and judges it by its exit
// code alone. SetUp writes a build list and one scene into a fresh temporary folder, sim() adds
// the scenario text and starts the program, and TearDown deletes the folder.
struct AdScenarioTest : ::testing::Test {
    fs::path dir;
    void SetUp() override {
        char tmpl[] = "/tmp/zoraz_ads_XXXXXX";
        dir = mkdtemp(tmpl);
        write(dir / "data/build.json", R"({"scenes": ["scenes/Boot.scene.json"]})");
        write(dir / "data/scenes/Boot.scene.json", R"({"objects": [{"name": "Root"}]})");
    }
    void TearDown() override { fs::remove_all(dir); }
    static void write(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the program starts.
        std::ofstream(p) << text;
    }
    int sim(const std::string& scenario) {
        write(dir / "s.txt", scenario);
        std::string cmd = std::string(ZORAZ_EXE) + " sim --data " + (dir / "data").string() + " --storage " +
                          (dir / "storage").string() + " --scenario " + (dir / "s.txt").string() +
                          " >/dev/null 2>&1";
        int status = std::system(cmd.c_str());
        // A process ended by a signal gives -1, which matches neither expected code.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(AdScenarioTest, EveryDocumentedModeIsAcceptedAndOthersFailTheLine) {
    struct Case {
        const char* line;
        int code;
    } cases[] = {
        {"ads rewarded grant-close", 0}, {"ads rewarded close", 0}, {"ads rewarded grant", 0},
        {"ads rewarded none", 0},        {"ads interstitial show", 0}, {"ads interstitial none", 0},
        {"ads rewarded show", 2},        {"ads interstitial grant", 2}, {"ads banner none", 2},
    };
    // An accepted line goes on to run two frames and exits with 0.
    for (const Case& c : cases) EXPECT_EQ(sim(std::string(c.line) + "\nframes 2\n"), c.code) << c.line;
}

} // namespace
