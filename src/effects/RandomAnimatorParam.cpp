/*
 * Registers a small hook with the object's poser at creation. When the poser enters a watched
 * state, the hook calls OnStateEnter on the component, which draws a new random value and writes
 * it to the named parameter.
 */
#include "effects/RandomAnimatorParam.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"

namespace {
// The poser keeps its behaviours by shared pointer; this one only refers to the component, so
// a destroyed component simply stops reacting.
struct RandomParamHook final : engine::PoserStateBehaviour {
    engine::Ref<RandomAnimatorParam> owner;
    void onStateEnter(engine::Poser& poser, const std::string&) override {
        if (RandomAnimatorParam* p = owner.get()) p->OnStateEnter(poser);
    }
};
} // namespace

void RandomAnimatorParam::onCreate() {
    // The poser must already be on the object when this runs; the lookup is not repeated later.
    auto* poser = getComponent<engine::Poser>();
    if (!poser) {
        engine::logf(engine::LogLevel::Warning, "RandomAnimatorParam on ", object().path(), ": no Poser on the object");
        return;
    }
    auto hook = std::make_shared<RandomParamHook>();
    hook->owner.reset(this);
    if (!state.empty()) {
        poser->addBehaviour(state, hook);
        return;
    }
    // One hook is shared by all the states. The loop walks a copy of the list, so it stays valid
    // even if registering changes poser->states.
    for (const std::string& s : std::vector<std::string>(poser->states)) poser->addBehaviour(s, hook);
}

void RandomAnimatorParam::OnStateEnter(engine::Poser& poser) { poser.SetFloat(paramName, engine::Random::range(min, max)); }

void RandomAnimatorParam::reflect(engine::TypeBuilder<RandomAnimatorParam>& t) {
    t.field("paramName", &RandomAnimatorParam::paramName);
    t.field("min", &RandomAnimatorParam::min);
    t.field("max", &RandomAnimatorParam::max);
    t.field("state", &RandomAnimatorParam::state);
}
