/*
 * Tracks one current state by name and notifies the behaviours registered under it on entry.
 * Registration goes through addBehaviour, which also makes the state known, so Play can find it.
 * Parameters are only stored and read back here; no state change depends on them.
 */
#include "platform/anim/Poser.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/scene_object.h"

namespace engine {

void Poser::reflect(TypeBuilder<Poser>& t) {
    t.field("states", &Poser::states);
    t.field("defaultState", &Poser::defaultState);
    t.method("SetFloat", &Poser::SetFloat);
    t.method("GetFloat", &Poser::GetFloat);
    t.method("Play", &Poser::Play);
    t.property("CurrentState", &Poser::CurrentState);
}

float Poser::GetFloat(std::string name) const {
    auto it = floats_.find(name);
    return it == floats_.end() ? 0.0f : it->second;
}

void Poser::addState(const std::string& name) {
    if (std::find(states.begin(), states.end(), name) == states.end()) states.push_back(name);
}

void Poser::addBehaviour(const std::string& state, std::shared_ptr<PoserStateBehaviour> b) {
    // The state is added even when `b` is null, so the call can serve to declare a name; addState
    // ignores one already listed.
    addState(state);
    if (b) behaviours_[state].push_back(std::move(b));
}

bool Poser::Play(std::string state) {
    if (std::find(states.begin(), states.end(), state) == states.end()) {
        logf(LogLevel::Warning, "Poser on '", object().path(), "': no state '", state, "'");
        return false;
    }
    current_ = state;
    auto it = behaviours_.find(state);
    // A state without behaviours is still entered: current_ has already changed.
    if (it == behaviours_.end()) return true;
    // A copy: a behaviour may add behaviours or play another state.
    auto list = it->second;
    for (auto& b : list) b->onStateEnter(*this, state);
    return true;
}

void Poser::onStart() {
    // A state played before the start is kept; the default is entered only while none is current.
    if (!defaultState.empty() && current_.empty()) Play(defaultState);
}

} // namespace engine
