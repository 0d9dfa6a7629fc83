// zoraz: the one executable. Sub-commands: play, sim, validate, bench.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>

#include "app/game_hooks.h"
#include "app/runner.h"
#include "app/validate_play.h"
#include "app/window_module.h"
#include "platform/core/log.h"
#include "platform/scene/scene_data.h"
#include "platform/storage/storage.h"


namespace app {
int runReport(const std::vector<std::string>& args);  // report.cpp
} // namespace app

namespace {

const char* kUsage =
    "usage: zoraz COMMAND [OPTIONS]\n"
    "  play [--storage DIR] [--scenario FILE] [--trace FILE] [--scene NAME] [--consent ask|granted|denied]\n"
    "       [--window WxH] [--safe-area L,R,T,B]               the game in a window; its size; simulated safe-area insets\n"
    "  sim [--scenario FILE] [--trace FILE] [--storage DIR] [--seed N] [--frames N] [--autoplay [--levels N]]\n"
    "      [--frame-times] [--scene NAME] [--consent ask|granted|denied]  headless run, 60 frames per second of simulated time\n"
    "       (play and sim: [--console on|off], the developer console, on unless turned off)\n"
    "  validate [--data DIR] [--release]                       check every scene, template, data asset and the level list;\n"
    "                                                          --release also checks the development switches' shipped values\n"
    "  validate --play [--data DIR] [--jobs N] [--min-play S] [--max-play S] [--scene FILE]...\n"
    "                                                          the bot plays every level; one row per level, exit 1 on a problem\n"
    "  bench [BENCHMARK OPTIONS]                               run the benchmarks\n"
    "  report [--storage DIR] [--svg FILE]                     what the analytics of a storage folder recorded\n";

// Returns the exit code 1 so that callers can report and leave in one statement. An empty reason
// prints the usage text alone.
int usage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "zoraz: %s\n", why.c_str());
    std::fputs(kUsage, stderr);
    return 1;
}

// Serves both play and sim. Play tries a window first and falls back to the headless path with the
// same runner, so its options still apply. Besides the codes of the run itself, 1 means bad usage
// and 2 a failed start-up.
int runSim(const std::vector<std::string>& args, bool windowed) {
    app::RunOptions o;
    o.console = true;  // a development front-end: the developer console is on unless turned off
    std::string error;
    if (!app::parseRunOptions(args, o, error)) return usage(error);
    // Has to come before the runner is constructed, since the runner is built from these options.
    if (windowed) app::askConsentOfPlayer(o);
    app::Runner runner(o);
    if (windowed) {
        // A negative code means that no window opened; zero or more is the finished run's exit
        // code.
        int code = app::runWindow(runner);
        if (code >= 0) return code;
        std::fprintf(stderr, "zoraz: no window could be opened; running headless instead\n");
    }
    if (!runner.boot()) {
        if (runner.usageError()) return 1;
        std::fprintf(stderr, "zoraz: start-up failed (see the log above)\n");
        return 2;
    }
    int code = o.scenario.empty() ? runner.runFrames() : runner.runScenario(o.scenario);
    runner.shutdown();
    return code;
}

// Collects every problem before printing, so one call reports them all on stdout. Exits with 0
// when the list is empty and 1 otherwise.
int runValidate(const std::vector<std::string>& args) {
    // Looked for ahead of the option loop, which would reject --play and its companions such as
    // --jobs as unknown. The whole list is handed over, wherever --play stands in it.
    for (const std::string& a : args)
        if (a == "--play") return app::runValidatePlay(args);
    bool release = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // The bound check keeps the read of the next argument inside the list; a trailing --data
        // without a value ends up in the unknown option branch.
        if (args[i] == "--data" && i + 1 < args.size()) {
            // An empty path would quietly mean the current folder.
            if (args[++i].empty()) return usage("--data needs a path, not an empty text");
            engine::Storage::setDataFolder(args[i]);
        } else if (args[i] == "--release") {
            release = true;
        } else {
            return usage("unknown option '" + args[i] + "'");
        }
    }
    // Read after the options, so that it names the folder chosen with --data.
    const std::string& data = engine::Storage::dataFolder();
    engine::Log::setConsoleLevel(engine::LogLevel::Error);
    // Must run before the checks: registering the types is also what fills the hooks, and without
    // it the validator lists below would be empty.
    app::registerGameTypes();
    std::vector<engine::DataProblem> problems = engine::validateData();
    std::vector<std::string> lines;
    for (auto& p : problems) lines.push_back(p.text());
    for (auto& check : app::hooks().validators)
        for (auto& t : check()) lines.push_back(t);
    // Release checks add to the ordinary ones and do not replace them.
    if (release)
        for (auto& check : app::hooks().releaseValidators)
            for (auto& t : check()) lines.push_back(t);
    for (auto& l : lines) std::printf("%s\n", l.c_str());
    if (lines.empty()) {
        std::printf("validate: no problems in %s\n", data.c_str());
        return 0;
    }
    std::printf("validate: %zu problem(s)\n", lines.size());
    return 1;
}

// Replaces this process with the benchmark program, so on success nothing after execv runs and the
// exit code is the benchmark's own.
int runBench(char** argv, int argc) {
    // The benchmarks are their own executable next to this one.
    std::string self = argv[0];
    // "build/zoraz" gives "build" and a bare "zoraz" gives ".", so a start through the search path
    // looks in the current folder.
    std::string dir = self.find('/') == std::string::npos ? "." : self.substr(0, self.find_last_of('/'));
    std::string bench = dir + "/zoraz_bench";
    std::vector<char*> a;
    // The new program's own name comes first, then the arguments from index 2, past "zoraz" and
    // "bench". The pointers refer into bench and argv, so bench must stay unchanged until execv,
    // which needs the closing null.
    a.push_back(bench.data());
    for (int i = 2; i < argc; ++i) a.push_back(argv[i]);
    a.push_back(nullptr);
    execv(bench.c_str(), a.data());
    std::fprintf(stderr, "zoraz: cannot run %s (built with the release preset?)\n", bench.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Guards the two lines below: without a command, argv + 2 would lie beyond argv + argc and the
    // range would be invalid.
    if (argc < 2) return usage("");
    std::string cmd = argv[1];
    std::vector<std::string> args(argv + 2, argv + argc);
    if (cmd == "sim") return runSim(args, false);
    if (cmd == "play") return runSim(args, true);
    if (cmd == "validate") return runValidate(args);
    if (cmd == "bench") return runBench(argv, argc);
    if (cmd == "report") return app::runReport(args);
    // Help that was asked for goes to stdout with exit code 0, unlike the same text after an
    // error, which goes to stderr with 1.
    if (cmd == "--help" || cmd == "help" || cmd == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    return usage("unknown command '" + cmd + "'");
}
