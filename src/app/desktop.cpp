// The windowed front-end: an SDL2 window with the OpenGL renderer, real pointer, keyboard and
// focus notifications, sound through OpenAL. With a scenario, the same scripted input as the
// headless run drives the window (for screenshots and window tests under a virtual display).
// It is built as the window module (zoraz-window.so), which `play` loads (window_module.cpp):
// only this module needs the display, GL and sound libraries.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/ad_overlay.h"
#include "app/fixed_step.h"
#include "app/front_end.h"
#include "app/runner.h"
#include "app/window_module.h"
#include "platform/adnet/ad_network.h"
#include "platform/audio/audio.h"
#include "platform/core/log.h"
#include "platform/haptics/haptics.h"
#include "platform/render/png.h"

#include "platform/desktop/desktop_audio.h"
#include "platform/desktop/desktop_window.h"
#include "platform/desktop/gl_renderer.h"

namespace app {
namespace {

int runDesktop(Runner& runner) {
    engine::DesktopWindow window;
    if (!window.open(runner.options().windowWidth, runner.options().windowHeight, "Zoraz Run")) return -1;
    auto gl = std::make_unique<engine::GlRenderer>();
    if (const char* v = std::getenv("ZORAZ_GL_SAMPLES")) gl->setSamples(std::atoi(v));
    if (const char* v = std::getenv("ZORAZ_GL_SHADOW")) gl->setShadowMapSize(std::atoi(v));
    if (!gl->init(window.drawableWidth(), window.drawableHeight(), window.isGles())) {
        engine::Log::error("desktop: the renderer could not start");
        return -1;
    }
    engine::GlRenderer* renderer = gl.get();
    runner.setRenderer(std::move(gl));
    engine::DesktopAudio audio;
    audio.open();
    if (!runner.boot()) {
        if (runner.usageError()) return 1;
        std::fprintf(stderr, "zoraz: start-up failed (see the log above)\n");
        return 2;
    }
    engine::World& world = runner.world();
    bool quit = false;

    // Advertisements are visible here: a countdown page that the player closes. Scripted runs
    // keep the ads ending by themselves so scenarios never wait for a click.
    engine::Registry::instance().add<AdOverlay>();
    engine::AdNetworkSettings ads;
    ads.rewardedSeconds = 5;
    ads.interstitialSeconds = 3;
    ads.interactive = runner.options().scenario.empty();
    engine::AdNetwork::shared().configure(ads);
    AdOverlay::create(world);

    const ClipSounds sounds;
    engine::AudioSource::setOutput([&](const engine::AudioClip& clip, float, bool) {
        audio.playPcm(sounds.samplesFor(clip), ClipSounds::kRate);
    });
    // A phone would buzz; the desktop flashes the screen edges, stronger for heavier patterns.
    engine::Haptics::setOutput([renderer](engine::HapticTypes t) {
        float strength = 0.5f;
        if (t == engine::HapticTypes::HeavyImpact || t == engine::HapticTypes::Failure) strength = 1.0f;
        else if (t == engine::HapticTypes::MediumImpact || t == engine::HapticTypes::Warning) strength = 0.75f;
        else if (t == engine::HapticTypes::Selection || t == engine::HapticTypes::LightImpact) strength = 0.35f;
        renderer->visualPulse().trigger(strength);
    });

    // Frame cost (simulation + render + present) and draw calls, reported when the run ends.
    std::vector<double> frameMs;
    std::vector<int> drawCalls;
    runner.frameHook = [&](float dt) {
        auto begin = std::chrono::steady_clock::now();
        bool focusChanged = false, focused = true, closeAsked = false;
        // With a scenario the scripted pointer rules; the window's own events still count for
        // focus and closing.
        engine::InputState scratch = world.input();
        engine::InputState& target = runner.scripted() ? scratch : world.input();
        window.pollEvents(target, focusChanged, focused, closeAsked);
        int w = window.drawableWidth(), h = window.drawableHeight();
        if (w != renderer->width() || h != renderer->height()) renderer->resize(w, h);
        world.input().screenSize = {static_cast<float>(w), static_cast<float>(h)};
        if (focusChanged) applyFocus(world, audio, focused);
        if (closeAsked && !world.quitRequested()) {
            world.notifyQuit();
            quit = true;
        }
        world.step(dt);
        window.swap();
        frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count());
        drawCalls.push_back(renderer->lastFrame().total());
    };
    runner.screenshotHook = [renderer](const std::string& path) {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        if (!renderer->readPixels(rgba, w, h)) return false;
        return engine::writePng(path, w, h, rgba);
    };

    int code = 0;
    if (!runner.options().scenario.empty()) {
        code = runner.runScenario(runner.options().scenario);
    } else if (runner.options().frames >= 0 || runner.options().autoplay) {
        code = runner.runFrames();
    } else {
        // Interactive: game time in fixed steps of 1/60 s, as many as the real time asks.
        FixedStepClock steps;
        auto last = std::chrono::steady_clock::now();
        while (!quit && !world.quitRequested()) {
            auto now = std::chrono::steady_clock::now();
            int n = steps.advance(std::chrono::duration<double>(now - last).count());
            last = now;
            for (int i = 0; i < n && !quit && !world.quitRequested(); ++i) runner.frame(static_cast<float>(steps.step()));
            if (n == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    runner.shutdown();
    if (!frameMs.empty()) {
        auto median = [](auto v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        std::fprintf(stderr, "zoraz: %zu frames at %dx%d, median frame time %.2f ms, median draw calls %d\n",
                     frameMs.size(), window.drawableWidth(), window.drawableHeight(), median(frameMs), median(drawCalls));
    }
    engine::AudioSource::setOutput({});
    engine::Haptics::setOutput({});
    return code;
}

} // namespace
} // namespace app

extern "C" int zoraz_window_run(app::Runner* runner) {
    return app::runDesktop(*runner);
}
