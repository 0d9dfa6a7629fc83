#pragma once
// Input state for one frame, filled by the front-end (window events or scripted input).
// Touch and mouse map to the same primary pointer.
#include <map>
#include <set>
#include <string>

#include "platform/core/math.h"

namespace engine {

// Keys by code, for code that names a key at compile time (hotkeys). Each has the name the
// front-ends put into InputState (keyName): letters and digits as themselves ("w", "7"),
// the others as written next to them.
enum class KeyCode {
    None,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    Space,       // "space"
    Escape,      // "escape"
    Return,      // "return"
    Backspace,   // "backspace"
    Tab,         // "tab"
    Left, Right, Up, Down,   // "left", "right", "up", "down"
    LeftShift, RightShift,   // "left shift", "right shift"
    BackQuote,   // "`"
    F1,          // "f1"
};

// The front-ends' name of a key; empty for None.
inline std::string keyName(KeyCode k) {
    int i = static_cast<int>(k);
    if (k >= KeyCode::A && k <= KeyCode::Z) return std::string(1, static_cast<char>('a' + (i - static_cast<int>(KeyCode::A))));
    if (k >= KeyCode::Alpha0 && k <= KeyCode::Alpha9)
        return std::string(1, static_cast<char>('0' + (i - static_cast<int>(KeyCode::Alpha0))));
    switch (k) {
        case KeyCode::Space: return "space";
        case KeyCode::Escape: return "escape";
        case KeyCode::Return: return "return";
        case KeyCode::Backspace: return "backspace";
        case KeyCode::Tab: return "tab";
        case KeyCode::Left: return "left";
        case KeyCode::Right: return "right";
        case KeyCode::Up: return "up";
        case KeyCode::Down: return "down";
        case KeyCode::LeftShift: return "left shift";
        case KeyCode::RightShift: return "right shift";
        case KeyCode::BackQuote: return "`";
        case KeyCode::F1: return "f1";
        default: return {};
    }
}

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
    bool keyDown(KeyCode k) const { return k != KeyCode::None && keyDown(keyName(k)); }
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
