#pragma once
// Tweens: values that move from where they are to a target over time, advanced once a frame
// by the tween slot of the frame (after the per-frame updates and routines, before the late
// updates), by the scaled frame time.
//
//   engine::Tweens::scale(label.transform(), engine::Vec3(1), 0.12f)
//       .setEase(engine::Ease::OutBack)
//       .onComplete([this] { ... });
//
// Every tween belongs to a target (a component, a scene object or a transform): it reads its
// start value when it starts (after its delay), and it is dropped silently when the target
// is destroyed. Tweens::kill(target, complete) stops the tweens of a target, either where
// they are or by jumping to the end value and running their completion callbacks. The
// static helpers find the Tweens system of the target's world; install one with
// world.addSystem(&tweens). Without one the helpers log an error and return an empty handle.
//
// Callbacks may start and kill tweens. A callback that throws is logged and its tween dropped.
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/system.h"
#include "platform/tween/Ease.h"

namespace engine {

class Transform;
class SceneObject;
class World;

enum class LoopMode { Restart, Yoyo };

namespace detail {
struct TweenState;
}

// Refers to a running tween; empty or finished handles do nothing.
class TweenHandle {
public:
    TweenHandle() = default;
    explicit TweenHandle(std::weak_ptr<detail::TweenState> s) : state_(std::move(s)) {}

    TweenHandle& setEase(Ease e);
    // Seconds before the tween starts (and reads its start value).
    TweenHandle& setDelay(float seconds);
    // Plays `count` times in all (-1: for ever); Yoyo plays every other pass backwards.
    TweenHandle& setLoops(int count, LoopMode mode = LoopMode::Restart);
    TweenHandle& onComplete(std::function<void()> fn);
    // After every step, once the new value is applied.
    TweenHandle& onUpdate(std::function<void()> fn);

    // Stops this tween; with `complete` it jumps to the end value and completes first.
    void kill(bool complete = false);
    // Still waiting or running (not finished, not killed, target alive).
    bool isActive() const;
    explicit operator bool() const { return isActive(); }

private:
    std::weak_ptr<detail::TweenState> state_;
};

class Tweens : public System {
public:
    Tweens();
    ~Tweens() override;

    void tweenStep(World&, float dt) override { step(dt); }
    // Advances every tween by `dt` seconds.
    void step(float dt);
    size_t activeCount() const;

    // Stops the tweens whose target is `target` (the component, object or transform they were
    // started on). Returns how many were stopped.
    int killTarget(const void* target, bool complete = false);
    bool isTweening(const void* target) const;

    // The system of a world (null when none is installed).
    static Tweens* of(const World& w);

    // ---- Starting tweens ----------------------------------------------------------------
    // Any float: `get` reads the start value when the tween starts, `set` receives each step.
    static TweenHandle to(Component& target, std::function<float()> get, std::function<void(float)> set,
                          float endValue, float duration);
    static TweenHandle to(SceneObject& target, std::function<float()> get, std::function<void(float)> set,
                          float endValue, float duration);
    // A float from `from` to `to`, handed to `onStep` every step; the tween lives as long as
    // `owner`.
    static TweenHandle value(Component& owner, float from, float to, float duration, std::function<void(float)> onStep);

    static TweenHandle scale(Transform& t, Vec3 to, float duration);
    static TweenHandle localPosition(Transform& t, Vec3 to, float duration);
    // Local rotation by Euler angles (degrees), each angle moved linearly, so (0, 0, -180)
    // turns the way the sign says.
    static TweenHandle localRotation(Transform& t, Vec3 eulerTo, float duration);
    // World position, travelling to `endPosition` in `count` hops of `height` above the
    // straight path. The ease shapes the travel; the hops keep even timing.
    static TweenHandle jump(Transform& t, Vec3 endPosition, float height, int count, float duration);
    // Shakes the local scale around its value at the start and returns exactly to it:
    // `vibrato` shakes per second, `strength` the largest offset per axis, `randomness`
    // (0..180 degrees) how far each shake's direction may stray from straight back, fadeOut
    // shrinking the shakes towards the end. Linear timing unless an ease is set.
    static TweenHandle shakeScale(Transform& t, float duration, Vec3 strength, int vibrato = 10,
                                  float randomness = 90, bool fadeOut = true);

    static int kill(Component& target, bool complete = false);
    // The object's own tweens and those of its transform.
    static int kill(SceneObject& target, bool complete = false);
    static int kill(Transform& target, bool complete = false);

    // Lower level: a tween whose `apply(eased, raw)` sets the value for progress `raw` (0..1)
    // eased to `eased`; `begin` runs once when the delay has passed.
    TweenHandle add(const void* key, const Lifetime& life, const Component* comp, const SceneObject* obj,
                    float duration, std::function<void()> begin, std::function<void(float, float)> apply);

private:
    friend class TweenHandle;
    void finishNow(detail::TweenState& s, bool complete);
    std::vector<std::shared_ptr<detail::TweenState>> active_;
    std::vector<std::shared_ptr<detail::TweenState>> pending_;  // started during a step
    bool stepping_ = false;
};

} // namespace engine
