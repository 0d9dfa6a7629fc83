#pragma once
// The "haptic" pulse of windowed front-ends that cannot vibrate: a short flash along the
// screen edges, drawn in the 2D layer on top of the UI. trigger() starts (or restarts) it; the
// renderer ages it by the frame time and adds its quads while it lasts.
#include <algorithm>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/draw2d.h"

namespace engine {

class VisualPulse {
public:
    // strength 0..1 scales opacity and edge width; duration in seconds.
    void trigger(float strength = 1.0f, float duration = 0.18f, Color color = {1, 1, 1, 1}) {
        strength_ = std::clamp(strength, 0.0f, 1.0f);
        duration_ = duration > 0 ? duration : 0.01f;
        color_ = color;
        age_ = 0;
        active_ = strength_ > 0;
    }
    bool active() const { return active_; }
    void advance(float dt) {
        if (!active_) return;
        age_ += dt;
        if (age_ >= duration_) active_ = false;
    }
    // Four edge bands, fading out over the pulse's duration.
    void appendQuads(Vec2 screen, std::vector<Quad2D>& out) const {
        if (!active_) return;
        float fade = 1.0f - age_ / duration_;
        float w = std::max(2.0f, std::min(screen.x, screen.y) * 0.025f * strength_);
        Color c = color_;
        c.a *= fade * strength_ * 0.6f;
        DrawList2D tmp;
        tmp.rect({0, 0}, {screen.x, w}, c);
        tmp.rect({0, screen.y - w}, {screen.x, screen.y}, c);
        tmp.rect({0, w}, {w, screen.y - w}, c);
        tmp.rect({screen.x - w, w}, {screen.x, screen.y - w}, c);
        out.insert(out.end(), tmp.quads.begin(), tmp.quads.end());
    }

private:
    float strength_ = 0, duration_ = 0.18f, age_ = 0;
    Color color_{1, 1, 1, 1};
    bool active_ = false;
};

} // namespace engine
