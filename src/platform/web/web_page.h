#pragma once
// The browser page the game runs in (web build only): the canvas with its WebGL2 context and
// size, the page's events as the engine's input, and what a phone browser offers besides
// (vibration, the storage folder kept in IndexedDB, trace lines for tests).
//
// The page side lives in web/pre.js: it queues pointer and key events, mounts /storage on
// IndexedDB, and tells the game about focus and closing.
#include <string>
#include <vector>

#include "platform/core/input.h"

namespace engine {

class WebPage {
public:
    // A WebGL2 context on the page's canvas, made current, with the GL entry points loaded.
    // False with the reason in `error`.
    bool createContext(bool antialias, std::string& error);

    // Sizes the drawing buffer to the canvas's size on the page times the device pixel ratio,
    // capped at `maxPixelRatio` (a phone at 3x or 4x would draw far more pixels than anyone
    // sees). True when the size changed.
    bool fitCanvas(double maxPixelRatio);
    int width() const { return width_; }
    int height() const { return height_; }
    // The safe-area insets (notch, rounded corners, home bar) in drawing-buffer pixels.
    SafeArea safeArea() const;

    // Takes the page's queued pointer and key events into `in` (per-frame flags are cleared
    // first), with positions in drawing-buffer pixels, origin bottom-left.
    void pollEvents(InputState& in);

    static void vibrate(const std::vector<int>& pattern);
    // Writes the storage folder back to IndexedDB (a flush in progress is followed by another).
    static void syncStorage();
    // Hands finished trace lines to the page (window.zorazTrace).
    static void publishTrace(const std::vector<std::string>& lines);
    // Milliseconds of a monotonic clock.
    static double now();

private:
    int width_ = 0, height_ = 0;
    double ratio_ = 1;
};

} // namespace engine
