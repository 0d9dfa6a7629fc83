// The windowed front-end: an SDL2 window with the OpenGL renderer, real pointer, keyboard and
// focus notifications, sound through OpenAL. With a scenario, the same scripted input as the
// headless run drives the window (for screenshots and window tests under a virtual display).
#include <chrono>
#include <cstdio>

#include "app/runner.h"
#include "platform/core/log.h"
#include "platform/render/png.h"

#if defined(ZORAZ_HAVE_DESKTOP)
#include "platform/desktop/desktop_audio.h"
#include "platform/desktop/desktop_window.h"
#include "platform/desktop/gl_renderer.h"
#endif

namespace app {

#if defined(ZORAZ_HAVE_DESKTOP)

bool desktopAvailable() { return true; }

int runDesktop(Runner& runner) {
    engine::DesktopWindow window;
    if (!window.open(540, 960, "Zoraz Run")) return -1;
    auto gl = std::make_unique<engine::GlRenderer>();
    if (!gl->init(window.drawableWidth(), window.drawableHeight(), window.isGles())) {
        engine::Log::error("desktop: the renderer could not start");
        return -1;
    }
    engine::GlRenderer* renderer = gl.get();
    runner.setRenderer(std::move(gl));
    engine::DesktopAudio audio;
    audio.open();
    if (!runner.boot()) {
        std::fprintf(stderr, "zoraz: start-up failed (see the log above)\n");
        return 2;
    }
    engine::World& world = runner.world();
    bool quit = false;

    runner.frameHook = [&](float dt) {
        bool focusChanged = false, focused = true, closeAsked = false;
        // With a scenario the scripted pointer rules; the window's own events still count for
        // focus and closing.
        engine::InputState scratch = world.input();
        engine::InputState& target = runner.scripted() ? scratch : world.input();
        window.pollEvents(target, focusChanged, focused, closeAsked);
        int w = window.drawableWidth(), h = window.drawableHeight();
        if (w != renderer->width() || h != renderer->height()) renderer->resize(w, h);
        world.input().screenSize = {static_cast<float>(w), static_cast<float>(h)};
        if (focusChanged) {
            // Losing focus pauses the game and mutes the sound, as on a phone.
            world.timeSettings().timeScale = focused ? 1.0f : 0.0f;
            audio.setMuted(!focused);
            world.notifyFocus(focused);
        }
        if (closeAsked && !world.quitRequested()) {
            world.notifyQuit();
            quit = true;
        }
        world.step(dt);
        window.swap();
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
        // Interactive: one simulation step per displayed frame, by the measured time.
        auto last = std::chrono::steady_clock::now();
        while (!quit && !world.quitRequested()) {
            auto now = std::chrono::steady_clock::now();
            float dt = std::chrono::duration<float>(now - last).count();
            last = now;
            if (dt <= 0) dt = 1.0f / 60.0f;
            if (dt > 0.1f) dt = 0.1f;
            runner.frame(dt);
        }
    }
    runner.shutdown();
    return code;
}

#else

bool desktopAvailable() { return false; }
int runDesktop(Runner&) { return -1; }

#endif

} // namespace app
