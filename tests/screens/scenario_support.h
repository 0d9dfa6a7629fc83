#pragma once
// Runs the built executable headless on a scenario and reads its trace.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/json/json.h"

namespace screenstest {

struct SimRun {
    int code = -1;
    std::string err;
    std::vector<nlohmann::json> trace;

    // Records of one kind, in order.
    std::vector<nlohmann::json> of(const std::string& ev) const {
        std::vector<nlohmann::json> out;
        for (auto& r : trace)
            if (r.value("ev", "") == ev) out.push_back(r);
        return out;
    }
    // The texts written to labels whose path ends with `objSuffix`.
    std::vector<std::string> texts(const std::string& objSuffix) const {
        std::vector<std::string> out;
        for (auto& r : of("text")) {
            std::string o = r.value("obj", "");
            if (o.size() >= objSuffix.size() && o.compare(o.size() - objSuffix.size(), objSuffix.size(), objSuffix) == 0)
                out.push_back(r.value("text", ""));
        }
        return out;
    }
    // The last state record.
    nlohmann::json lastState() const {
        auto s = of("state");
        return s.empty() ? nlohmann::json() : s.back();
    }
};

// Runs the built executable with `args`; returns its exit code and what it printed (stdout
// and stderr together).
struct ExeRun {
    int code = -1;
    std::string out;
};
inline ExeRun runZoraz(const std::string& args) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/zoraz_exe_out_XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    std::string cmd = std::string(ZORAZ_EXE) + " " + args + " >" + (dir / "out").string() + " 2>&1";
    int status = std::system(cmd.c_str());
    ExeRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::stringstream ss;
    ss << std::ifstream(dir / "out").rdbuf();
    r.out = ss.str();
    fs::remove_all(dir);
    return r;
}

// `scenario` is the file's text; storage starts empty unless `storage` names a folder;
// `extraArgs` go on the command line as they stand.
inline SimRun runSim(const std::string& scenario, std::string storage = {}, const std::string& extraArgs = {}) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/zoraz_screens_sim_XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    if (storage.empty()) storage = (dir / "storage").string();
    std::ofstream(dir / "s.txt") << scenario;
    ExeRun run = runZoraz("sim --scenario " + (dir / "s.txt").string() + " --trace " + (dir / "t.jsonl").string() +
                          " --storage " + storage + (extraArgs.empty() ? "" : " " + extraArgs));
    SimRun r;
    r.code = run.code;
    r.err = run.out;
    std::ifstream in(dir / "t.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        auto p = engine::parseJson(line);
        EXPECT_TRUE(p.ok) << line;
        if (p.ok) r.trace.push_back(p.value);
    }
    fs::remove_all(dir);
    return r;
}

} // namespace screenstest
