/*
 * Runs tweens: the helpers at the end wrap a target into a begin callback, which reads the start
 * value, and an apply callback, which writes the blended one. add() stores both in a shared state
 * that the system's lists own, while handles hold weak references and do nothing once the state is
 * gone. step() advances the states, calling begin once after the delay, then apply, the update
 * callback and finally completion. Ending a tween just sets its done flag; the state leaves the
 * list at the end of a step. Tweens created while a step runs wait in pending_ and join
 * afterwards.
 */
#include "platform/tween/Tweens.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"

namespace engine {

namespace detail {

// One running tween. key is the address that kill and isTweening compare, while comp or obj,
// whichever is set, is used for the destroyed check and for log texts.
struct TweenState {
    Tweens* system = nullptr;
    const void* key = nullptr;
    std::weak_ptr<void> life;
    const Component* comp = nullptr;
    const SceneObject* obj = nullptr;
    float duration = 0;
    float delay = 0;
    float elapsed = 0;
    Ease ease = kDefaultEase;
    // At least 1, or -1 for endless.
    int loops = 1;
    LoopMode loopMode = LoopMode::Restart;
    std::function<void()> begin;
    // Receives the eased fraction first, then the raw progress of the current pass.
    std::function<void(float, float)> apply;
    std::function<void()> update;
    std::function<void()> complete;
    bool started = false;
    bool done = false;

    // The life token is tested first because comp and obj may dangle once it has expired. The
    // isDestroyed tests catch a target that is marked destroyed but still in memory.
    bool targetAlive() const {
        if (life.expired()) return false;
        if (comp && comp->isDestroyed()) return false;
        if (obj && obj->isDestroyed()) return false;
        return true;
    }
    std::string describe() const {
        if (comp && !life.expired()) return comp->object().path() + " (" + std::string(comp->typeName()) + ")";
        if (obj && !life.expired()) return obj->path();
        return "a destroyed target";
    }
};

} // namespace detail

using detail::TweenState;

// ---- Handle ---------------------------------------------------------------------------------

TweenHandle& TweenHandle::setEase(Ease e) {
    // Also works in mid-run; the raw progress stays, so the value may jump to the new curve at the
    // next step.
    if (auto s = state_.lock()) s->ease = e;
    return *this;
}
TweenHandle& TweenHandle::setDelay(float seconds) {
    // Refused once started: progress is elapsed minus delay, so a late change would shift a
    // running tween.
    if (auto s = state_.lock(); s && !s->started) s->delay = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
    return *this;
}
TweenHandle& TweenHandle::setLoops(int count, LoopMode mode) {
    if (auto s = state_.lock()) {
        // Any negative count means endless and 0 counts as 1.
        s->loops = count < 0 ? -1 : std::max(count, 1);
        s->loopMode = mode;
    }
    return *this;
}
TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
    if (auto s = state_.lock()) s->complete = std::move(fn);
    return *this;
}
TweenHandle& TweenHandle::onUpdate(std::function<void()> fn) {
    if (auto s = state_.lock()) s->update = std::move(fn);
    return *this;
}
void TweenHandle::kill(bool complete) {
    if (auto s = state_.lock(); s && !s->done) s->system->finishNow(*s, complete);
}
// True during the delay as well, and false as soon as the target dies, even though the state stays
// listed until the next step.
bool TweenHandle::isActive() const {
    auto s = state_.lock();
    return s && !s->done && s->targetAlive();
}

// ---- System ---------------------------------------------------------------------------------

Tweens::Tweens() = default;
Tweens::~Tweens() = default;

Tweens* Tweens::of(const World& w) { return w.system<Tweens>(); }

namespace {

// Runs a tween callback; false (logged) when it threw.
template <typename F>
bool guarded(const TweenState& s, const char* what, F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        logf(LogLevel::Error, "tween of ", s.describe(), ": ", what, " failed: ", e.what(), "; tween dropped");
    } catch (...) {
        logf(LogLevel::Error, "tween of ", s.describe(), ": ", what, " failed; tween dropped");
    }
    return false;
}

// Yoyo with 2 loops ends at 0 and with 3 at 1; Restart and endless tweens give 1.
float finalRaw(const TweenState& s) {
    // A yoyo with an even number of passes ends where it started.
    return (s.loopMode == LoopMode::Yoyo && s.loops > 0 && s.loops % 2 == 0) ? 0.0f : 1.0f;
}

} // namespace

// Does not call begin, so the start value is the one the target has when the delay is over, not
// the one at creation. A negative or non-finite duration becomes 0, which finishes in the first
// step past the delay.
TweenHandle Tweens::add(const void* key, const Lifetime& life, const Component* comp, const SceneObject* obj,
                        float duration, std::function<void()> begin, std::function<void(float, float)> apply) {
    auto s = std::make_shared<TweenState>();
    s->system = this;
    s->key = key;
    s->life = life.lifeToken();
    s->comp = comp;
    s->obj = obj;
    s->duration = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
    s->begin = std::move(begin);
    s->apply = std::move(apply);
    (stepping_ ? pending_ : active_).push_back(s);
    return TweenHandle(s);
}

// Ends a tween outside the normal course of step(). With complete set it jumps to the final value,
// skipping remaining delay and loops, and runs the callbacks; otherwise, or when the target is
// dead, it stops where it is and completion is not called.
void Tweens::finishNow(TweenState& s, bool complete) {
    if (s.done) return;
    s.done = true;  // first, so a callback that kills the same target does not recurse here
    if (!complete || !s.targetAlive()) return;
    // A tween killed during its delay has not read its start value yet, and a yoyo with an even
    // loop count ends on exactly that value.
    if (!s.started) {
        s.started = true;
        if (s.begin && !guarded(s, "start", s.begin)) return;
    }
    float raw = finalRaw(s);
    if (!guarded(s, "update", [&] { s.apply(evaluateEase(s.ease, raw), raw); })) return;
    if (s.update && !guarded(s, "update callback", s.update)) return;
    if (s.complete) guarded(s, "completion callback", s.complete);
}

void Tweens::step(float dt) {
    // A NaN added to elapsed would stay there for good, so a bad dt counts as no time passing.
    if (!std::isfinite(dt) || dt < 0) dt = 0;
    stepping_ = true;
    // Index loop: callbacks never touch active_ directly (new tweens go to pending_).
    for (size_t i = 0; i < active_.size(); ++i) {
        std::shared_ptr<TweenState> keep = active_[i];
        TweenState& s = *keep;
        if (s.done) continue;
        // A dead target drops its tween silently, without the completion callback.
        if (!s.targetAlive()) {
            s.done = true;
            continue;
        }
        // elapsed includes the delay, so time beyond it is not lost: with a delay of 0.5 and
        // elapsed at 0.7, the first update already shows 0.2 seconds of progress.
        s.elapsed += dt;
        if (s.elapsed < s.delay) continue;
        if (!s.started) {
            s.started = true;
            if (s.begin && !guarded(s, "start", s.begin)) { s.done = true; continue; }
        }
        float active = s.elapsed - s.delay;
        bool finished = false;
        float raw = 1;
        // Loops are ignored here, so even an endless tween of zero length finishes at once; this
        // also avoids dividing by zero.
        if (s.duration <= 0) {
            finished = true;
            raw = finalRaw(s);
        } else {
            float passes = active / s.duration;
            if (s.loops > 0 && passes >= static_cast<float>(s.loops)) {
                finished = true;
                raw = finalRaw(s);
            } else {
                // The whole part counts completed passes and the rest is progress in the current
                // one. With duration 2 and 2.5 seconds active, passes is 1.25, so raw is 0.25;
                // Yoyo runs odd passes backwards and gets 0.75.
                float whole = std::floor(passes);
                raw = passes - whole;
                if (s.loopMode == LoopMode::Yoyo && static_cast<long long>(whole) % 2 == 1) raw = 1 - raw;
            }
        }
        if (!guarded(s, "update", [&] { s.apply(evaluateEase(s.ease, raw), raw); })) { s.done = true; continue; }
        if (s.done) continue;  // killed from its own update
        if (s.update && !guarded(s, "update callback", s.update)) { s.done = true; continue; }
        // The update callback may have killed this tween, so done is tested again. It is set
        // before completion runs, so a kill from inside that callback cannot complete the tween
        // twice.
        if (finished && !s.done) {
            s.done = true;
            if (s.complete) guarded(s, "completion callback", s.complete);
        }
    }
    stepping_ = false;
    // Finished states are removed after the loop, since erasing inside it would shift the indexes.
    std::erase_if(active_, [](const std::shared_ptr<TweenState>& s) { return s->done; });
    // New tweens get their first time in the next step; those already killed are dropped here.
    for (auto& p : pending_)
        if (!p->done) active_.push_back(std::move(p));
    pending_.clear();
}

size_t Tweens::activeCount() const {
    size_t n = 0;
    for (auto* list : {&active_, &pending_})
        for (auto& s : *list)
            if (!s->done && s->targetAlive()) ++n;
    return n;
}

// Matches are collected before any is finished, because the callbacks may add tweens and so change
// the lists being walked. The result counts the matches found, including one that an earlier
// callback ended meanwhile.
int Tweens::killTarget(const void* target, bool complete) {
    std::vector<std::shared_ptr<TweenState>> hit;
    for (auto* list : {&active_, &pending_})
        for (auto& s : *list)
            if (!s->done && s->key == target) hit.push_back(s);
    for (auto& s : hit) finishNow(*s, complete);
    return static_cast<int>(hit.size());
}

bool Tweens::isTweening(const void* target) const {
    // Looking in both lists makes a tween created during the current step count at once.
    for (auto* list : {&active_, &pending_})
        for (auto& s : *list)
            if (!s->done && s->key == target && s->targetAlive()) return true;
    return false;
}

// ---- Helpers --------------------------------------------------------------------------------

namespace {

// On null the callers return an empty handle, on which chained setters do nothing.
Tweens* systemFor(const World& w, const std::string& who) {
    Tweens* t = Tweens::of(w);
    if (!t) logf(LogLevel::Error, "tween of ", who, ": no tween system is installed in the world; nothing will move");
    return t;
}

// t is not clamped, so Back and Elastic can overshoot: from 0 to 10 at 1.1 gives 11.
Vec3 lerp3(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }

// The key is the transform, while lifetime and the destroyed check come from its object.
TweenHandle transformTween(Transform& t, float duration, std::function<void()> begin,
                           std::function<void(float, float)> apply) {
    SceneObject& o = t.object();
    Tweens* sys = systemFor(o.world(), o.path());
    if (!sys) return {};
    return sys->add(&t, o, nullptr, &o, duration, std::move(begin), std::move(apply));
}

TweenHandle componentTween(Component& c, float duration, std::function<void()> begin,
                           std::function<void(float, float)> apply) {
    Tweens* sys = systemFor(c.world(), c.object().path());
    if (!sys) return {};
    return sys->add(&c, c, &c, nullptr, duration, std::move(begin), std::move(apply));
}

template <typename Get, typename Set>
TweenHandle floatTween(Component& c, Get get, Set set, float end, float duration) {
    // begin and apply are separate callbacks, so they share the start value through this pointer.
    // From 2 to 10 at an eased 0.25, set receives 4.
    auto start = std::make_shared<float>(0);
    return componentTween(
        c, duration, [start, get] { *start = get(); },
        [start, set, end](float e, float) { set(*start + (end - *start) * e); });
}

} // namespace

TweenHandle Tweens::to(Component& target, std::function<float()> get, std::function<void(float)> set, float endValue,
                       float duration) {
    return floatTween(target, std::move(get), std::move(set), endValue, duration);
}

TweenHandle Tweens::to(SceneObject& target, std::function<float()> get, std::function<void(float)> set, float endValue,
                       float duration) {
    Tweens* sys = systemFor(target.world(), target.path());
    if (!sys) return {};
    auto start = std::make_shared<float>(0);
    return sys->add(
        &target, target, nullptr, &target, duration, [start, get] { *start = get(); },
        [start, set, endValue](float e, float) { set(*start + (endValue - *start) * e); });
}

TweenHandle Tweens::value(Component& owner, float from, float to, float duration, std::function<void(float)> onStep) {
    // No begin callback is needed, as the start value is given.
    return componentTween(owner, duration, nullptr, [from, to, onStep](float e, float) { onStep(from + (to - from) * e); });
}

TweenHandle Tweens::scale(Transform& t, Vec3 to, float duration) {
    auto start = std::make_shared<Vec3>();
    // A raw pointer is enough because the system checks that the target is alive before it starts
    // or updates the tween.
    Transform* tp = &t;
    return transformTween(
        t, duration, [start, tp] { *start = tp->localScale(); },
        [start, tp, to](float e, float) { tp->setLocalScale(lerp3(*start, to, e)); });
}

TweenHandle Tweens::localPosition(Transform& t, Vec3 to, float duration) {
    auto start = std::make_shared<Vec3>();
    Transform* tp = &t;
    return transformTween(
        t, duration, [start, tp] { *start = tp->localPosition(); },
        [start, tp, to](float e, float) { tp->setLocalPosition(lerp3(*start, to, e)); });
}

// Blends the three angles as plain numbers, without looking for the shorter way round: 350 to 10
// turns back through 180.
TweenHandle Tweens::localRotation(Transform& t, Vec3 eulerTo, float duration) {
    auto start = std::make_shared<Vec3>();
    Transform* tp = &t;
    return transformTween(
        t, duration, [start, tp] { *start = tp->localEulerAngles(); },
        [start, tp, eulerTo](float e, float) { tp->setLocalEulerAngles(lerp3(*start, eulerTo, e)); });
}

// Moves the world position, unlike localPosition. The path follows the eased fraction, but the
// hops follow raw progress, so they take equal time whatever the ease.
TweenHandle Tweens::jump(Transform& t, Vec3 endPosition, float height, int count, float duration) {
    auto start = std::make_shared<Vec3>();
    Transform* tp = &t;
    int hops = std::max(count, 1);
    return transformTween(
        t, duration, [start, tp] { *start = tp->position(); },
        [start, tp, endPosition, height, hops](float e, float raw) {
            float h = raw * static_cast<float>(hops);
            // f is the position within one hop, and 4 * f * (1 - f) peaks at 1 in its middle. With
            // 2 hops and raw 0.25, h and f are 0.5, so the full height is added.
            float f = raw >= 1 ? 0.0f : h - std::floor(h);
            Vec3 p = lerp3(*start, endPosition, e);
            p.y += height * 4 * f * (1 - f);
            tp->setPosition(p);
        });
}

TweenHandle Tweens::shakeScale(Transform& t, float duration, Vec3 strength, int vibrato, float randomness,
                               bool fadeOut) {
    auto points = std::make_shared<std::vector<Vec3>>();
    Transform* tp = &t;
    float dur = std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f;
    // vibrato is shakes per second: 10 over 0.5 seconds gives 5. That makes 6 points, with 4
    // displaced ones between two at rest, and fading scales them by 1, 0.8, 0.6 and 0.4. A single
    // shake has no displaced point, so nothing moves.
    int shakes = std::max(1, static_cast<int>(std::lround(static_cast<float>(std::max(vibrato, 1)) * dur)));
    // Maps 0 to 180 onto 0 to 2, the radius of the random offset added to the reversed direction.
    float wander = std::clamp(std::isfinite(randomness) ? randomness : 0.0f, 0.0f, 180.0f) / 90.0f;
    auto begin = [points, tp, shakes, strength, wander, fadeOut] {
        Vec3 rest = tp->localScale();
        points->assign(1, rest);
        Vec3 dir = Random::directionOnSphere();
        for (int k = 1; k < shakes; ++k) {
            float amp = fadeOut ? 1.0f - static_cast<float>(k - 1) / static_cast<float>(shakes) : 1.0f;
            points->push_back(rest + strength * dir * amp);
            // Next shake roughly the other way, straying by up to `randomness`.
            Vec3 next = -dir + Random::pointInSphere() * wander;
            float len = glm::length(next);
            // The random offset can nearly cancel the direction; normalising would then divide by
            // almost zero, so the exact opposite is used.
            dir = len > 1e-4f ? next / len : -dir;
        }
        points->push_back(rest);
    };
    auto apply = [points, tp](float e, float) {
        if (points->size() < 2) return;
        float segs = static_cast<float>(points->size() - 1);
        float x = std::clamp(e, 0.0f, 1.0f) * segs;
        // Finds the segment and the place within it: with 6 points and e = 0.5, x is 2.5, halfway
        // from point 2 to point 3. The limit keeps i + 1 in range when e is 1.
        size_t i = std::min(static_cast<size_t>(x), points->size() - 2);
        float f = x - static_cast<float>(i);
        if (e >= 1) { i = points->size() - 2; f = 1; }
        tp->setLocalScale(lerp3((*points)[i], (*points)[i + 1], f));
    };
    TweenHandle h = transformTween(t, dur, begin, apply);
    // The default OutQuad would crowd the shakes into the early part of the tween.
    h.setEase(Ease::Linear);
    return h;
}

int Tweens::kill(Component& target, bool complete) {
    Tweens* sys = of(target.world());
    return sys ? sys->killTarget(&target, complete) : 0;
}
// Covers tweens keyed by the object and by its transform; those keyed by its other components keep
// running.
int Tweens::kill(SceneObject& target, bool complete) {
    Tweens* sys = of(target.world());
    if (!sys) return 0;
    return sys->killTarget(&target, complete) + sys->killTarget(&target.transform(), complete);
}
int Tweens::kill(Transform& target, bool complete) {
    Tweens* sys = of(target.object().world());
    return sys ? sys->killTarget(&target, complete) : 0;
}

} // namespace engine
