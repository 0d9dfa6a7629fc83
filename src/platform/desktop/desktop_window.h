#pragma once
// The desktop window: SDL2 with an OpenGL context (3.3 core, or OpenGL ES 3.0 when that is
// all there is), portrait 540x960 by default, resizable and high-DPI aware. Turns window
// events into the engine's input state: mouse and touch drive the primary pointer, keys are
// named ("w", "space", "escape", "left", ...), arrows and WASD drive the "Horizontal" and
// "Vertical" axes. Pointer positions are drawable pixels with the origin at the bottom-left.
#include <string>

#include "platform/core/input.h"

union SDL_Event;
struct SDL_Window;

namespace engine {

// Window events -> input state, kept apart from the window so it can be tested with made-up
// events and no display.
class InputMapper {
public:
    // Clears the per-frame flags (pressed / released / keys down) before a frame's events.
    void beginFrame(InputState& in);
    // `windowSize` in window units, `drawableSize` in pixels (they differ on high-DPI screens).
    void handle(const SDL_Event& e, InputState& in, Vec2 windowSize, Vec2 drawableSize);
    // Recomputes the axes from the held keys.
    void endFrame(InputState& in);
    // Our key name for an SDL key code; empty for keys the game has no name for.
    static std::string keyName(int sdlKeycode);

private:
    void pointerDown(InputState& in, Vec2 pos);
    void pointerUp(InputState& in, Vec2 pos);
    long long activeFinger_ = -1;  // the touch that drives the pointer; -1: none
    bool mouseDown_ = false;
};

class DesktopWindow {
public:
    DesktopWindow() = default;
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    // Opens the window and makes its GL context current with the GL entry points loaded.
    // `hidden` keeps it off screen (tests, screenshots). False (logged, with SDL's reason)
    // when no window or context can be made.
    bool open(int w = 540, int h = 960, const char* title = "Zoraz Run", bool hidden = false);
    void close();
    bool isOpen() const { return window_ != nullptr; }
    // True for an OpenGL ES context (shaders then use "#version 300 es").
    bool isGles() const { return gles_; }

    // Reads every pending event into `in`. focusChanged / focused report a focus change this
    // frame; quit turns true when the window was closed. Returns false when the window is not
    // open.
    bool pollEvents(InputState& in, bool& focusChanged, bool& focused, bool& quit);
    void swap();
    int drawableWidth() const;
    int drawableHeight() const;

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool gles_ = false;
    bool ownsVideo_ = false;
    InputMapper mapper_;
};

} // namespace engine
