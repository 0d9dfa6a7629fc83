/*
 * Drives a repeating push with one counter that climbs from 0 to duration + delay and then starts
 * over. The first frame turns the placed position into the two ends of the path; each update hands
 * the frame time to step, which blends between those ends during the push and leaves the target
 * alone during the rest.
 */
#include "protoui/ScreenTutorialSwipe.h"

#include <algorithm>
#include <cmath>

#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace QuorvelProtoUI::Core {

void ScreenTutorialSwipe::onStart() {
    if (engine::SceneObject* t = target.get()) {
        // With a placed x of 0, direction (1, 0, 0) and amplitude 100, the path runs from -50 to
        // 50. The direction is not normalised, so its length scales the travel too.
        engine::Vec3 p = t->transform().localPosition() - direction * amplitude * 0.5f;
        t->transform().setLocalPosition(p);
        _startPosition = p;
        _endPosition = p + direction * amplitude;
    }
    if (engine::Label* l = tutorialText.get()) l->setText(message);
}

void ScreenTutorialSwipe::step(float dt) {
    _countdown += dt;
    if (_countdown >= delay + duration) {
        // The time beyond the cycle is dropped and the target is not moved in this step; the next
        // step begins the new push.
        _countdown = 0;
        return;
    }
    if (_countdown > duration) return;  // resting between pushes
    engine::SceneObject* t = target.get();
    if (!t) return;
    // A zero duration would divide by zero: such a push is over at once.
    float u = duration > 0 ? std::fmod(_countdown, duration) / duration : 1.0f;
    // fmod of the duration by itself is 0, which would put the target back at its start for this
    // frame.
    if (duration > 0 && _countdown == duration) u = 1.0f;  // the last frame of a push lands on its end
    u = std::clamp(u, 0.0f, 1.0f);
    // Smoothstep: slow at both ends, so u = 0.25 gives k = 0.15625 and u = 0.5 gives 0.5.
    float k = std::clamp(u * u * (3 - 2 * u), 0.0f, 1.0f);
    t->transform().setLocalPosition(_startPosition + (_endPosition - _startPosition) * k);
}

void ScreenTutorialSwipe::onUpdate() { step(world().time().frameTime); }

void ScreenTutorialSwipe::reflect(engine::TypeBuilder<ScreenTutorialSwipe>& t) {
    t.base<ScreenBase>();
    t.fullName("QuorvelProtoUI.Core.ScreenTutorialSwipe");
    t.field("tutorialText", &ScreenTutorialSwipe::tutorialText);
    t.field("message", &ScreenTutorialSwipe::message);
    t.field("target", &ScreenTutorialSwipe::target);
    t.field("direction", &ScreenTutorialSwipe::direction);
    t.field("amplitude", &ScreenTutorialSwipe::amplitude);
    t.field("duration", &ScreenTutorialSwipe::duration);
    t.field("delay", &ScreenTutorialSwipe::delay);
    t.property("countdown", &ScreenTutorialSwipe::countdown);
}

} // namespace QuorvelProtoUI::Core
