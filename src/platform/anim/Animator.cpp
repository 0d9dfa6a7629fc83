/*
 * Keeps named float parameters and a current state, and runs a state's behaviours whenever Play
 * enters it. Play accepts names listed in `states`, which reflection exposes and addState and
 * addBehaviour extend. onStart enters the default state through the same Play, so its behaviours
 * run too.
 */
#include "platform/anim/Animator.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace engine {

void Animator::reflect(TypeBuilder<Animator>& t) {
    t.field("states", &Animator::states);
    t.field("defaultState", &Animator::defaultState);
    t.method("SetFloat", &Animator::SetFloat);
    t.method("GetFloat", &Animator::GetFloat);
    t.method("Play", &Animator::Play);
    t.property("CurrentState", &Animator::CurrentState);
}

float Animator::GetFloat(std::string name) const {
    // Looks up with find rather than operator[], so reading an unset parameter gives 0 and adds no
    // entry.
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

void Animator::addState(const std::string& name) {
    if (std::find(states.begin(), states.end(), name) == states.end()) states.push_back(name);
}

void Animator::addBehaviour(const std::string& state, std::shared_ptr<AnimatorStateBehaviour> b) {
    addState(state);
    if (b) behaviours_[state].push_back(std::move(b));
}

bool Animator::Play(std::string state) {
    if (std::find(states.begin(), states.end(), state) == states.end()) {
        logf(LogLevel::Warning, "Animator on '", object().path(), "': no state '", state, "'");
        return false;
    }
    // Set before the behaviours run: if one of them plays another state, that later choice stays
    // current when this call returns, though the rest of this list still runs.
    current_ = state;
    auto it = behaviours_.find(state);
    if (it == behaviours_.end()) return true;
    // A copy: a behaviour may add behaviours or play another state.
    auto list = it->second;
    for (auto& b : list) b->onStateEnter(*this, state);
    return true;
}

void Animator::onStart() {
    if (!defaultState.empty() && current_.empty()) Play(defaultState);
}

} // namespace engine
