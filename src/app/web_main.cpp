// The browser front-end: the game on the page's canvas through WebGL2, pointer and keys from the
// page, sound through the browser's audio (OpenAL emulation), vibration where the browser has
// it, saves in IndexedDB. The shell page passes the options of `zoraz sim` / `zoraz play` from
// its address (?scenario=NAME and the like), so a browser test drives the game like `zoraz sim`.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <emscripten.h>

#include "app/ad_overlay.h"
#include "app/fixed_step.h"
#include "app/front_end.h"
#include "app/game_hooks.h"
#include "app/runner.h"
#include "platform/adnet/ad_network.h"
#include "platform/core/trace.h"
#include "platform/desktop/gl_renderer.h"
#include "platform/haptics/haptics.h"
#include "platform/render/png.h"
#include "platform/storage/storage.h"
#include "platform/web/web_page.h"

namespace {

// A phone at 3x draws 9 times the pixels of 1x; past 2x the difference is hard to see and the
// frame time is not.
constexpr double kMaxPixelRatio = 2.0;

// Vibration patterns (milliseconds on, off, on, ...) for the haptic types.
std::vector<int> vibration(engine::HapticTypes t) {
    switch (t) {
        case engine::HapticTypes::Selection: return {8};
        case engine::HapticTypes::LightImpact: return {12};
        case engine::HapticTypes::MediumImpact: return {22};
        case engine::HapticTypes::HeavyImpact: return {40};
        case engine::HapticTypes::Success: return {18, 70, 28};
        case engine::HapticTypes::Warning: return {30, 90, 30};
        case engine::HapticTypes::Failure: return {45, 60, 45, 60, 70};
    }
    return {};
}

EM_JS(void, zoraz_page_failed, (const char* why), { Module['zoraz'].fail(UTF8ToString(why)); });
EM_JS(void, zoraz_page_screenshot, (const char* path), { Module['zoraz'].screenshots.push(UTF8ToString(path)); });
EM_JS(void, zoraz_page_safe_area, (float l, float r, float t, float b), { Module['zoraz'].safeArea = [l, r, t, b]; });
EM_JS(void, zoraz_page_started, (), { Module['zoraz'].started = true; Module['zoraz'].onStarted(); });
EM_JS(void, zoraz_page_step, (double ms, double gameTime, int scenarioCode), {
    var z = Module['zoraz'];
    // Time of each drawn frame (game step and drawing); undrawn catch-up steps are not counted.
    if (ms >= 0) z.stepMs.push(ms);
    if (z.stepMs.length > 20000) z.stepMs.shift();
    z.gameTime = gameTime;
    z.frames = (z.frames || 0) + 1;
    if (scenarioCode >= 0 && z.scenarioExit === undefined) {
        z.scenarioExit = scenarioCode;
        console.log('zoraz: scenario ended with exit code ' + scenarioCode);
    }
});

// The GL renderer that can leave a frame undrawn: when several game steps run within one display
// refresh only the last one is seen, so only that one is drawn.
class WebRenderer : public engine::GlRenderer {
public:
    bool drawNext = true;

protected:
    void drawFrame(engine::World& world, const engine::FrameDescription& frame, engine::DrawStats& stats) override {
        if (drawNext) engine::GlRenderer::drawFrame(world, frame, stats);
    }
};

struct WebGame {
    explicit WebGame(app::RunOptions o) : runner(std::move(o)) {}
    app::Runner runner;
    engine::WebPage page;
    engine::DesktopAudio audio;
    WebRenderer* renderer = nullptr;
    app::FixedStepClock steps;
    double last = 0;
    bool scenario = false;
    bool scenarioEnded = false;
    // Scenarios run as fast as the page allows (their timing is in frames, not seconds) unless
    // the address asks for real time (?realtime=1).
    bool realtime = false;
};

WebGame* g_game = nullptr;

// The page's safe-area insets, unless the address gave them (?safe-area=...): insets asked
// for on purpose, to check a layout against some phone's notch, win over the device's.
void applySafeArea(WebGame& g, engine::World& world) {
    const engine::SafeArea a = g.runner.options().safeArea.value_or(g.page.safeArea());
    world.input().safeArea = a;
    zoraz_page_safe_area(a.left, a.right, a.top, a.bottom);
}

void publishTrace() {
    const auto& lines = engine::Trace::captured();
    if (lines.empty()) return;
    engine::WebPage::publishTrace(lines);
    engine::Trace::clearCaptured();
}

void frameHook(float dt) {
    WebGame& g = *g_game;
    engine::World& world = g.runner.world();
    // With a scenario the scripted pointer rules, as on desktop.
    engine::InputState scratch = world.input();
    g.page.pollEvents(g.runner.scripted() ? scratch : world.input());
    if (g.page.fitCanvas(kMaxPixelRatio)) {
        g.renderer->resize(g.page.width(), g.page.height());
        applySafeArea(g, world);
    }
    world.input().screenSize = {static_cast<float>(g.page.width()), static_cast<float>(g.page.height())};
    world.step(dt);
    publishTrace();
}

void tick() {
    WebGame& g = *g_game;
    const double now = engine::WebPage::now();
    int n = g.steps.advance((now - g.last) / 1000.0);
    g.last = now;
    const bool fast = g.scenario && !g.realtime;
    if (fast) n = 1;
    for (int i = 0; i < n; ++i) {
        const double begin = engine::WebPage::now();
        // Fast scenarios go on within this refresh while there is time left in it (12 ms).
        if (fast && begin - now < 12.0) ++n;
        g.renderer->drawNext = i + 1 >= n;
        if (g.scenario && !g.runner.stepScenario()) {
            // The end of a scenario ends the run as `zoraz sim` does (quit notification and all),
            // so the page's trace is the same; the page keeps its last picture.
            const int code = g.runner.scenarioExitCode();
            if (!g.renderer->drawNext) {
                g.renderer->drawNext = true;
                g.renderer->render(g.runner.world());
            }
            g.runner.shutdown();
            g.scenarioEnded = true;
            publishTrace();
            emscripten_cancel_main_loop();
            zoraz_page_step(-1.0, 0, code);
            return;
        }
        if (!g.scenario) g.runner.frame(static_cast<float>(g.steps.step()));
        zoraz_page_step(g.renderer->drawNext ? engine::WebPage::now() - begin : -1.0, g.runner.world().time().time, -1);
    }
}

} // namespace

// Page notifications from web/pre.js: 0 focus gain (page shown), 1 focus loss (hidden), 2 quit.
extern "C" EMSCRIPTEN_KEEPALIVE void zoraz_web_event(int kind) {
    if (!g_game || g_game->scenarioEnded) return;
    engine::World& world = g_game->runner.world();
    if (kind == 2) {
        if (!world.quitRequested()) world.notifyQuit();
    } else {
        app::applyFocus(world, g_game->audio, kind == 0);
        // Time while hidden is not game time.
        g_game->last = engine::WebPage::now();
    }
    publishTrace();
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    // Page-only option: scenarios at 60 frames per second of real time.
    bool realtime = false;
    std::erase_if(args, [&](const std::string& a) { return a == "--realtime" && (realtime = true); });
    app::RunOptions options;
    std::string error;
    if (!app::parseRunOptions(args, options, error)) {
        zoraz_page_failed(("bad options in the page address: " + error).c_str());
        return 1;
    }
    app::askConsentOfPlayer(options);
    if (options.storage.empty()) options.storage = "/storage";
    if (options.data.empty()) options.data = "/assets";

    g_game = new WebGame(options);  // lives as long as the page
    WebGame& g = *g_game;
    if (!g.page.createContext(false, error)) {
        zoraz_page_failed(error.c_str());
        return 1;
    }
    g.page.fitCanvas(kMaxPixelRatio);
    auto gl = std::make_unique<WebRenderer>();
    if (!gl->init(g.page.width(), g.page.height(), true)) {
        zoraz_page_failed("the renderer could not start on this browser's WebGL2 (see the console)");
        return 1;
    }
    g.renderer = gl.get();
    g.runner.setRenderer(std::move(gl));
    // Opened before boot so that a missing sound device is not part of the run's trace.
    g.audio.open();
    engine::Trace::captureInMemory(true);
    // Every completed save goes to IndexedDB at once, so a closed tab loses nothing.
    engine::Storage::setReplacedHook([](const std::string&) { engine::WebPage::syncStorage(); });
    if (!g.runner.boot()) {
        publishTrace();
        zoraz_page_failed("the game could not start (see the console)");
        return 1;
    }
    engine::World& world = g.runner.world();
    applySafeArea(g, world);

    engine::Registry::instance().add<app::AdOverlay>();
    engine::AdNetworkSettings ads;
    ads.rewardedSeconds = 5;
    ads.interstitialSeconds = 3;
    ads.interactive = options.scenario.empty();
    engine::AdNetwork::shared().configure(ads);
    // The page's own advertisement screen is not part of the game: its labels stay out of the
    // trace, so the trace is the one `zoraz sim` writes.
    engine::Trace::captureInMemory(false);
    app::AdOverlay::create(world);
    engine::Trace::captureInMemory(true);

    static const app::ClipSounds sounds;
    engine::AudioSource::setOutput([](const engine::AudioClip& clip, float, bool) {
        g_game->audio.playPcm(sounds.samplesFor(clip), app::ClipSounds::kRate);
    });
    engine::Haptics::setOutput([](engine::HapticTypes t) { engine::WebPage::vibrate(vibration(t)); });
    g.runner.frameHook = frameHook;
    g.runner.screenshotHook = [](const std::string& path) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (!g_game->renderer->drawNext) {  // the frame was left undrawn: draw it now
            g_game->renderer->drawNext = true;
            g_game->renderer->render(g_game->runner.world());
        }
        if (!g_game->renderer->readPixels(rgba, w, h)) return false;
        // The page's file system starts empty: make the folder the scenario names.
        std::error_code ec;
        const std::filesystem::path parent = std::filesystem::path(path).parent_path();
        if (!parent.empty()) std::filesystem::create_directories(parent, ec);
        if (!engine::writePng(path, w, h, rgba)) return false;
        zoraz_page_screenshot(path.c_str());
        return true;
    };
    g.realtime = realtime;
    if (!options.scenario.empty()) {
        g.scenario = true;
        g.runner.startScenario(options.scenario);
    } else if (options.autoplay && app::hooks().setAutoplay) {
        app::hooks().setAutoplay(true);  // the bot plays, in real time
    }
    publishTrace();
    g.last = engine::WebPage::now();
    zoraz_page_started();
    emscripten_set_main_loop(tick, 0, false);
    return 0;
}
