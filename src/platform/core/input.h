#pragma once
// Input state for one frame, filled by the front-end (window events or scripted input).
// Touch and mouse map to the same primary pointer.
#include <map>
#include <set>
#include <string>

#include "platform/core/math.h"

namespace engine {

struct SafeArea {
    float left = 0, right = 0, top = 0, bottom = 0;  // insets in pixels
};

struct InputState {
    // Primary pointer.
    bool pointerPressed = false;   // went down this frame
    bool pointerHeld = false;      // down now
    bool pointerReleased = false;  // went up this frame
    Vec2 pointerPosition{0, 0};    // pixels, origin bottom-left
    // Mouse buttons 0..2: down this frame / held / up this frame.
    bool buttonDown[3]{}, buttonHeld[3]{}, buttonUp[3]{};
    std::set<std::string> keysDown;  // keys pressed this frame, by name ("w", "space", "escape")
    std::set<std::string> keysHeld;
    std::map<std::string, float> axes{{"Horizontal", 0.0f}, {"Vertical", 0.0f}};
    Vec2 screenSize{1080, 1920};
    SafeArea safeArea;

    bool keyDown(const std::string& k) const { return keysDown.count(k) > 0; }
    bool key(const std::string& k) const { return keysHeld.count(k) > 0; }
    float axis(const std::string& name) const {
        auto it = axes.find(name);
        return it == axes.end() ? 0.0f : it->second;
    }
};

// The "Horizontal" and "Vertical" axes from the held arrow and WASD keys (-1, 0 or 1).
inline void setAxesFromKeys(InputState& in) {
    auto held = [&](const char* a, const char* b) { return in.key(a) || in.key(b); };
    in.axes["Horizontal"] = (held("right", "d") ? 1.0f : 0.0f) - (held("left", "a") ? 1.0f : 0.0f);
    in.axes["Vertical"] = (held("up", "w") ? 1.0f : 0.0f) - (held("down", "s") ? 1.0f : 0.0f);
}

} // namespace engine
