/*
 * Creates an SDL window with an OpenGL context and turns SDL's event queue into per-frame input
 * state. DesktopWindow owns the window, the context and, if it started it, the video system;
 * pollEvents and swap do nothing useful until open has succeeded. On each call pollEvents has its
 * InputMapper clear the one-frame flags, passes it the queued events with the current sizes, then
 * has it work out the axes. InputMapper remembers between events whether the mouse or a finger
 * holds the single pointer, so the two do not fight over it.
 */
#include "platform/desktop/desktop_window.h"

#include <cstring>

#include <SDL.h>

#include "platform/core/log.h"
#include "platform/desktop/gl_api.h"

namespace engine {

// ---- InputMapper -----------------------------------------------------------------------------

std::string InputMapper::keyName(int k) {
    // SDL's codes for letters and digits equal their ASCII values, so the code itself is the name.
    // Letters come out in lower case even with shift held.
    if (k >= SDLK_a && k <= SDLK_z) return std::string(1, static_cast<char>(k));
    if (k >= SDLK_0 && k <= SDLK_9) return std::string(1, static_cast<char>(k));
    switch (k) {
        case SDLK_SPACE: return "space";
        case SDLK_ESCAPE: return "escape";
        case SDLK_RETURN: return "return";
        case SDLK_BACKSPACE: return "backspace";
        case SDLK_TAB: return "tab";
        case SDLK_LEFT: return "left";
        case SDLK_RIGHT: return "right";
        case SDLK_UP: return "up";
        case SDLK_DOWN: return "down";
        case SDLK_LSHIFT: return "left shift";
        case SDLK_RSHIFT: return "right shift";
        case SDLK_BACKQUOTE: return "`";
        case SDLK_F1: return "f1";
        default: return {};
    }
}

// Held buttons, held keys and the pointer position stay, as they last until an event changes them.
// Without this call one click would count again in later frames.
void InputMapper::beginFrame(InputState& in) {
    in.pointerPressed = false;
    in.pointerReleased = false;
    for (int b = 0; b < 3; ++b) in.buttonDown[b] = in.buttonUp[b] = false;
    in.keysDown.clear();
}

// A press is reported only on the change from up to down. A press and release within one frame
// leave both flags set with pointerHeld false, so a quick tap is still seen.
void InputMapper::pointerDown(InputState& in, Vec2 pos) {
    if (!in.pointerHeld) in.pointerPressed = true;
    in.pointerHeld = true;
    in.pointerPosition = pos;
}

void InputMapper::pointerUp(InputState& in, Vec2 pos) {
    if (in.pointerHeld) in.pointerReleased = true;
    in.pointerHeld = false;
    in.pointerPosition = pos;
}

void InputMapper::handle(const SDL_Event& e, InputState& in, Vec2 windowSize, Vec2 drawableSize) {
    // A window size of zero gives a scale of 1 instead of a division by zero. With a 540x960
    // window and a 1080x1920 drawable the scale is 2, so window point (100, 100) becomes (200,
    // 1720).
    Vec2 scale(windowSize.x > 0 ? drawableSize.x / windowSize.x : 1.0f, windowSize.y > 0 ? drawableSize.y / windowSize.y : 1.0f);
    // Window coordinates run top-down; ours start at the bottom-left, in pixels.
    auto fromWindow = [&](float x, float y) { return Vec2(x * scale.x, drawableSize.y - y * scale.y); };
    // Touch positions arrive as fractions of the window with y downward, so they need no scale: ny
    // = 0.25 on a height of 1920 gives 1440.
    auto fromTouch = [&](float nx, float ny) { return Vec2(nx * drawableSize.x, (1.0f - ny) * drawableSize.y); };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;  // the touch events already count
            int b = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1
                  : e.button.button == SDL_BUTTON_MIDDLE ? 2 : -1;
            bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (b >= 0) {
                (down ? in.buttonDown : in.buttonUp)[b] = true;
                in.buttonHeld[b] = down;
            }
            // The left button also drives the pointer unless a finger has it. While mouseDown_ is
            // set, new fingers are kept out.
            if (b == 0 && activeFinger_ < 0) {
                Vec2 p = fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                mouseDown_ = down;
                down ? pointerDown(in, p) : pointerUp(in, p);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || activeFinger_ >= 0) break;
            in.pointerPosition = fromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
            break;
        case SDL_FINGERDOWN:
            // The first finger to land owns the pointer until it lifts; other fingers are ignored,
            // as is one that lands while the mouse holds the pointer.
            if (activeFinger_ < 0 && !mouseDown_) {
                activeFinger_ = static_cast<long long>(e.tfinger.fingerId);
                pointerDown(in, fromTouch(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_FINGERMOTION:
            if (static_cast<long long>(e.tfinger.fingerId) == activeFinger_)
                in.pointerPosition = fromTouch(e.tfinger.x, e.tfinger.y);
            break;
        case SDL_FINGERUP:
            if (static_cast<long long>(e.tfinger.fingerId) == activeFinger_) {
                activeFinger_ = -1;
                pointerUp(in, fromTouch(e.tfinger.x, e.tfinger.y));
            }
            break;
        case SDL_KEYDOWN: {
            std::string n = keyName(e.key.keysym.sym);
            if (n.empty()) break;
            // A repeat event from a key held down is not a new press, so it must not enter
            // keysDown.
            if (!e.key.repeat) in.keysDown.insert(n);
            in.keysHeld.insert(n);
            break;
        }
        case SDL_KEYUP: {
            std::string n = keyName(e.key.keysym.sym);
            if (!n.empty()) in.keysHeld.erase(n);
            break;
        }
        default: break;
    }
}

void InputMapper::endFrame(InputState& in) { setAxesFromKeys(in); }

// ---- DesktopWindow ---------------------------------------------------------------------------

DesktopWindow::~DesktopWindow() { close(); }

bool DesktopWindow::open(int w, int h, const char* title, bool hidden) {
    if (window_) return true;
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            logf(LogLevel::Error, "window: cannot start the video system: ", SDL_GetError());
            return false;
        }
        // Remembered so that close shuts the video system down only if it was started here, not
        // while other code relies on it.
        ownsVideo_ = true;
    }
    // Without a display the video system quietly falls back to a driver that draws nowhere; a
    // "window" there is invisible and a game in it would run unseen for ever. Unless such a
    // driver was asked for by name, that counts as no window at all.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* wanted = SDL_getenv("SDL_VIDEODRIVER");
    const bool invisible = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0 ||
                                      std::strcmp(driver, "evdev") == 0);
    if (invisible && !(wanted && std::strcmp(wanted, driver) == 0)) {
        logf(LogLevel::Error, "window: no display (the video system fell back to its '", driver,
             "' driver, which shows nothing)");
        close();
        return false;
    }
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                   (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    // Desktop GL 3.3 core first (it runs our ES 3.0-level code), then OpenGL ES 3.0.
    struct Attempt { int profile, major, minor; bool es; };
    const Attempt attempts[] = {{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false}, {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true}};
    std::string reasons;
    for (const Attempt& a : attempts) {
        // Drops what an earlier attempt set. The attributes must be in place before
        // SDL_CreateWindow, which picks the pixel format from them, so each attempt also makes a
        // new window.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!window_) {
            reasons += std::string(" window: ") + SDL_GetError() + ";";
            continue;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            reasons += std::string(a.es ? " GLES 3.0: " : " GL 3.3 core: ") + SDL_GetError() + ";";
            SDL_DestroyWindow(window_);
            window_ = nullptr;
            continue;
        }
        const char* missing = nullptr;
        // Loading needs a current context, which SDL_GL_CreateContext has just provided. If an
        // entry point is missing, this context and window are dropped and the next attempt runs.
        if (!gl::load(&SDL_GL_GetProcAddress, &missing)) {
            reasons += std::string(" missing ") + (missing ? missing : "?") + ";";
            SDL_GL_DeleteContext(context_);
            SDL_DestroyWindow(window_);
            context_ = nullptr;
            window_ = nullptr;
            continue;
        }
        gles_ = a.es;
        // Asks for swaps in step with the display refresh; a refusal does not make open fail.
        SDL_GL_SetSwapInterval(1);
        return true;
    }
    logf(LogLevel::Error, "window: no OpenGL 3.3 core or OpenGL ES 3.0 context:", reasons);
    close();
    return false;
}

// The context goes before the window it was made for. Clearing the members lets close run twice,
// as after a failed open and again in the destructor.
void DesktopWindow::close() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

// focused is written only when focus changes, so the caller's value survives other frames; with
// several changes in one call the last wins. Without a window, the input state is left untouched.
bool DesktopWindow::pollEvents(InputState& in, bool& focusChanged, bool& focused, bool& quit) {
    focusChanged = false;
    quit = false;
    if (!window_) return false;
    mapper_.beginFrame(in);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    Vec2 windowSize(static_cast<float>(ww), static_cast<float>(wh));
    Vec2 drawable(static_cast<float>(drawableWidth()), static_cast<float>(drawableHeight()));
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) quit = true;
        if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED || e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                focusChanged = true;
                focused = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            }
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
            // Refreshed inside the loop so that pointer events queued after a resize are converted
            // with the new sizes.
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                SDL_GetWindowSize(window_, &ww, &wh);
                windowSize = Vec2(static_cast<float>(ww), static_cast<float>(wh));
                drawable = Vec2(static_cast<float>(drawableWidth()), static_cast<float>(drawableHeight()));
            }
        }
        mapper_.handle(e, in, windowSize, drawable);
    }
    mapper_.endFrame(in);
    in.screenSize = drawable;
    return true;
}

void DesktopWindow::swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

// Gives 0 when there is no window.
int DesktopWindow::drawableWidth() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return w;
}

int DesktopWindow::drawableHeight() const {
    int w = 0, h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
    return h;
}

} // namespace engine
