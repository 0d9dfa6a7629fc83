/*
 * Maps the pointer to normalised coordinates and measures its movement against one remembered
 * position. All callers share that position, so a second GetDelta in the same frame returns zero.
 */
#include "gameplay/InputEx.h"

#include "platform/core/services.h"
#include "platform/core/world.h"

using engine::Vec3;

namespace {
struct InputExState {
    engine::Vec3 pos{0, 0, 0};
};
} // namespace

engine::Vec3& InputEx::lastPos() { return engine::Services::current().get<InputExState>().pos; }

engine::Vec3 InputEx::GetMousePos() {
    engine::World* w = engine::World::current();
    if (!w) return Vec3(0);
    const engine::InputState& in = w->input();
    // Avoids dividing by zero while the screen has no size.
    float sw = in.screenSize.x > 0 ? in.screenSize.x : 1.0f;
    float sh = in.screenSize.y > 0 ? in.screenSize.y : 1.0f;
    // The pointer has no depth: z is always 0.
    return Vec3((in.pointerPosition.x / sw - 0.5f) * 2.0f, (in.pointerPosition.y / sh - 0.5f) * 2.0f, 0.0f);
}

void InputEx::ResetPos() { lastPos() = GetMousePos(); }

engine::Vec3 InputEx::GetDelta() {
    engine::World* w = engine::World::current();
    // Keeps a new press from counting the jump from where the pointer was before.
    if (w && w->input().pointerPressed) lastPos() = GetMousePos();
    Vec3 now = GetMousePos();
    Vec3 d = now - lastPos();
    lastPos() = now;
    return d;
}
