/*
 * Connects the engine to the browser through small JavaScript functions and Emscripten's HTML5
 * calls. The page queues events, and pollEvents drains that queue once per call into the input
 * state. fitCanvas keeps the pixel ratio that safeArea later uses, so it should run first; until
 * then the ratio is 1. Vibration, storage and trace calls are passed straight to the page's own
 * object.
 */
#include "platform/web/web_page.h"

#include <algorithm>
#include <cmath>

#include <emscripten.h>
#include <emscripten/html5.h>

// The linked WebGL functions fill the same entry-point table that the desktop loads at run
// time, so the renderer is one code for both. Their prototypes must come before gl_api.h.
#define GL_GLES_PROTOTYPES 1
#include <GLES3/gl3.h>

#include "platform/desktop/gl_api.h"

namespace engine {

namespace {

// The macro expands once per listed function and stores its linked address, so nothing is looked
// up at run time and this cannot fail.
bool loadLinkedGl() {
    gl::Api a;
#define ZORAZ_GL_LINK(type, name) a.name = &gl##name;
    ZORAZ_GL_FUNCTIONS(ZORAZ_GL_LINK)
#undef ZORAZ_GL_LINK
    gl::api = a;
    return true;
}

// Next queued page event: kind (1 pointer down, 2 move, 3 up, 4 key down, 5 key up, 0 none),
// position, mouse button (-1 none) and key name.
EM_JS(int, zoraz_next_event, (float* x, float* y, int* button, char* key, int keySize), {
    var q = Module['zoraz'].events;
    if (!q.length) return 0;
    var e = q.shift();
    HEAPF32[x >> 2] = e.x || 0;
    HEAPF32[y >> 2] = e.y || 0;
    HEAP32[button >> 2] = e.b === undefined ? -1 : e.b;
    stringToUTF8(e.key ? e.key : String(), key, keySize);
    return e.k;
});

// These are CSS pixels as laid out on the page, not the drawing buffer's size; fitCanvas does the
// conversion.
EM_JS(double, zoraz_css_size, (int which), {
    var c = Module['canvas'];
    var r = c.getBoundingClientRect();
    return which === 0 ? r.width : r.height;
});

// Safe-area insets in CSS pixels, read from a probe element whose padding is env(safe-area-*).
EM_JS(double, zoraz_safe_inset, (int side), {
    var p = document.getElementById('safe-area-probe');
    if (!p) return 0;
    var s = getComputedStyle(p);
    var v = [s.paddingLeft, s.paddingRight, s.paddingTop, s.paddingBottom][side];
    return parseFloat(v) || 0;
});

// Pointers arrive as byte addresses, hence the shift by 2 to index 4-byte ints. The values are
// copied into a JavaScript array, so the caller's buffer is needed only during the call.
EM_JS(void, zoraz_vibrate, (const int* pattern, int n), {
    var a = [];
    for (var i = 0; i < n; ++i) a.push(HEAP32[(pattern >> 2) + i]);
    Module['zoraz'].vibrate(a);
});

EM_JS(void, zoraz_sync_storage, (), { Module['zoraz'].syncStorage(); });

EM_JS(void, zoraz_trace_line, (const char* line), { Module['zoraz'].trace(UTF8ToString(line)); });

} // namespace

bool WebPage::createContext(bool antialias, std::string& error) {
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    // Emscripten's defaults ask for WebGL 1, so the version has to be set after the init call
    // above.
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.antialias = antialias;
    attrs.depth = true;
    attrs.alpha = false;
    attrs.premultipliedAlpha = false;
    // The browser may discard the picture once it is shown, so each frame must be drawn in full.
    attrs.preserveDrawingBuffer = false;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = emscripten_webgl_create_context("#canvas", &attrs);
    // Valid handles are positive; zero or a negative error code means that no context was made.
    if (ctx <= 0) {
        error = "this browser cannot give the game a WebGL2 context (error " + std::to_string(ctx) + ")";
        return false;
    }
    if (emscripten_webgl_make_context_current(ctx) != EMSCRIPTEN_RESULT_SUCCESS) {
        error = "the WebGL2 context could not be made current";
        return false;
    }
    return loadLinkedGl();
}

bool WebPage::fitCanvas(double maxPixelRatio) {
    // The cap is applied last and wins over the lower bound of 1. A 390-pixel-wide canvas at
    // device ratio 3 with a cap of 2 gets a buffer 780 pixels wide.
    ratio_ = std::min(std::max(emscripten_get_device_pixel_ratio(), 1.0), maxPixelRatio);
    int w = std::max(1, static_cast<int>(std::lround(zoraz_css_size(0) * ratio_)));
    int h = std::max(1, static_cast<int>(std::lround(zoraz_css_size(1) * ratio_)));
    // Setting a canvas's size clears it, so an unchanged size returns early. The stored size
    // starts at 0 and `w` is at least 1, so the first call reports a change.
    if (w == width_ && h == height_) return false;
    width_ = w;
    height_ = h;
    emscripten_set_canvas_element_size("#canvas", w, h);
    return true;
}

SafeArea WebPage::safeArea() const {
    const float r = static_cast<float>(ratio_);
    // The order is left, right, top, bottom, matching the array in zoraz_safe_inset. An inset of
    // 40 CSS pixels at ratio 2 becomes 80.
    return {static_cast<float>(zoraz_safe_inset(0)) * r, static_cast<float>(zoraz_safe_inset(1)) * r,
            static_cast<float>(zoraz_safe_inset(2)) * r, static_cast<float>(zoraz_safe_inset(3)) * r};
}

void WebPage::pollEvents(InputState& in) {
    in.pointerPressed = false;
    in.pointerReleased = false;
    // Only the one-frame flags are reset; held buttons, held keys and the position carry over
    // until an event changes them.
    for (int b = 0; b < 3; ++b) in.buttonDown[b] = in.buttonUp[b] = false;
    in.keysDown.clear();
    float x = 0, y = 0;
    int button = -1;
    char key[32];
    while (int kind = zoraz_next_event(&x, &y, &button, key, sizeof key)) {
        switch (kind) {
            case 1:
                // A second button going down during a hold does not start another press. A down
                // and an up drained in the same call set both pressed and released and leave held
                // false.
                if (!in.pointerHeld) in.pointerPressed = true;
                in.pointerHeld = true;
                in.pointerPosition = {x, y};
                if (button >= 0 && button < 3) in.buttonDown[button] = in.buttonHeld[button] = true;
                break;
            case 2: in.pointerPosition = {x, y}; break;
            case 3:
                if (in.pointerHeld) in.pointerReleased = true;
                in.pointerHeld = false;
                in.pointerPosition = {x, y};
                if (button >= 0 && button < 3) {
                    in.buttonUp[button] = true;
                    in.buttonHeld[button] = false;
                }
                break;
            case 4:
                // A key tapped within one call still appears in `keysDown`, although its up event
                // has already removed it from `keysHeld`.
                in.keysDown.insert(key);
                in.keysHeld.insert(key);
                break;
            case 5: in.keysHeld.erase(key); break;
            default: break;
        }
    }
    // Comes after the loop so that the axes reflect the keys held once the queue is empty.
    setAxesFromKeys(in);
}

void WebPage::vibrate(const std::vector<int>& pattern) {
    if (!pattern.empty()) zoraz_vibrate(pattern.data(), static_cast<int>(pattern.size()));
}

void WebPage::syncStorage() { zoraz_sync_storage(); }

void WebPage::publishTrace(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) zoraz_trace_line(l.c_str());
}

double WebPage::now() { return emscripten_get_now(); }

} // namespace engine
