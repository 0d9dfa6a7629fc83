#pragma once
// The frame loop driver shared by the front-ends: sets up the world, steps it at a fixed
// 60 frames per second of simulated time (headless) and runs scenario files.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/services.h"
#include "platform/core/clock.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"

namespace app {

struct ScenarioTask;

struct RunOptions {
    std::string storage;       // empty: the default storage folder
    std::string data;          // empty: the shipped assets folder
    std::string scenario;      // scenario file, or empty
    std::string trace;         // trace file, or empty
    uint32_t seed = 1;
    long frames = -1;          // frames to run without a scenario (-1: the default)
    bool autoplay = false;
    // Prints the frames' wall-clock times (p50, p99, max) at the end of a run without a scenario.
    bool frameTimes = false;
    std::string scene;         // scene of the build list to open instead of the boot scene
    // The developer console: off in the shipped data. The command-line front-ends (play, sim)
    // turn it on unless `--console off` is given; the web build keeps the shipped value.
    bool console = false;
    // Window size of `play` (`--window WxH`), and simulated safe-area insets in pixels
    // (`--safe-area LEFT,RIGHT,TOP,BOTTOM`) for checking layouts against a phone's notch.
    // Insets given here win over the ones a front-end reads from its device (the web page's).
    int windowWidth = 540;
    int windowHeight = 960;
    std::optional<engine::SafeArea> safeArea;
    // Where the consent answer comes from: "ask", "granted" or "denied"; empty: "granted" when
    // headless or scripted, so scenarios keep their traces, "ask" for a player at a window.
    std::string consent;
    long levels = -1;          // with autoplay and no frame count: levels to win (-1: every shipped level)
};

// Parses the options shared by `sim` and `play`. Returns false with a message on a usage error.
bool parseRunOptions(const std::vector<std::string>& args, RunOptions& out, std::string& error);

// A player at a window or a page is asked for consent unless the options answer; headless,
// scripted and bot runs keep "granted", so their traces stay as they are.
void askConsentOfPlayer(RunOptions& o);

class Runner {
public:
    // `stepFrame` runs one frame of 1/60 s; a front-end with a window renders and presents in it.
    explicit Runner(RunOptions options);
    ~Runner();

    // Loads the types, the storage and data folders, the boot scene (or the scene asked for
    // with --scene). False on failure (logged); usageError() tells a bad option apart.
    bool boot();
    bool usageError() const { return usageError_; }
    engine::World& world() { return *world_; }
    const RunOptions& options() const { return options_; }

    // The renderer the world draws with: the null renderer unless a front-end sets its own
    // before boot().
    void setRenderer(std::unique_ptr<engine::Renderer> r) { renderer_ = std::move(r); }
    engine::Renderer& renderer() { return *renderer_; }
    // True while a scenario drives the input (windowed runs ignore the real pointer then).
    bool scripted() const { return scripted_; }

    // One frame: scripted input in, world step (or the front-end's frame hook), clock forward.
    // `dt` is 1/60 s of simulated time unless an interactive front-end measures it.
    void frame(float dt = 1.0f / 60.0f);
    // Lets a windowed front-end take over frame stepping (read input, step, present). It gets
    // the frame's time step.
    std::function<void(float dt)> frameHook;
    // Saves the current frame as PNG; null when the front-end has no renderer.
    std::function<bool(const std::string& path)> screenshotHook;

    // Runs the scenario file; returns the exit code (0 ran to end, 2 a wait ran out or a line
    // could not be run).
    int runScenario(const std::string& path);
    // The same, one frame at a time, for a front-end that runs frames on its own schedule:
    // startScenario, then stepScenario once per frame until it returns false (the scenario
    // ended; scenarioExitCode() then tells how, -1 while it runs).
    bool startScenario(const std::string& path);
    bool stepScenario();
    int scenarioExitCode() const;
    // Without a scenario: the given number of frames, or the autoplay run.
    int runFrames();
    // Focus-gain at start is sent by boot(); this sends quit and closes the trace.
    void shutdown();

    // Scripted input for the next frame (fractions of the screen, origin bottom-left).
    void scriptPress(float fx, float fy);
    void scriptMove(float fx, float fy);
    void scriptRelease();
    void scriptKey(const std::string& name);

private:
    ScenarioTask scenarioSteps(std::string path);
    void applyScriptedInput();
    // Background saves are made durable when the app loses focus (a phone may end it then
    // without another word) and when it quits.
    void onFocusChanged(bool focused);
    void onQuitting();
    void clearFrameInput();

    // Owns the run's engine state; first member, so it is made first and torn down last.
    engine::Services services_;
    RunOptions options_;
    std::unique_ptr<engine::World> world_;
    std::unique_ptr<engine::SimulatedClock> clock_;
    std::vector<std::unique_ptr<engine::System>> systems_;
    std::unique_ptr<engine::Renderer> renderer_;
    bool scripted_ = false;
    float frameDt_ = 1.0f / 60.0f;
    // Pending scripted pointer state.
    bool pendingPress_ = false, pendingRelease_ = false, held_ = false, releaseAfterTap_ = false;
    engine::Vec2 pointer_{0, 0};
    std::vector<std::string> pendingKeys_;
    bool shutDown_ = false;
    bool usageError_ = false;
    std::unique_ptr<ScenarioTask> scenario_;
    std::unique_ptr<char[]> heapKept_;  // see touchHeapAhead in runner.cpp
};

} // namespace app
