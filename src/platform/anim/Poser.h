#pragma once
// A small state machine standing in for an animation controller: named float parameters,
// named states, and behaviours that run when their state is entered. There is no blending and
// no clip playback; scene objects that need motion drive it from the behaviours.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/reflect/registry.h"

namespace engine {

class Poser;

// Attached to a state; runs each time that state is entered.
class PoserStateBehaviour {
public:
    virtual ~PoserStateBehaviour() = default;
    virtual void onStateEnter(Poser& animator, const std::string& state) = 0;
};

class Poser : public Component {
    ENGINE_REFLECT(Poser)
public:
    std::vector<std::string> states;  // the known state names, from scene data or code
    std::string defaultState;         // entered on the first frame when set

    void SetFloat(std::string name, float value) { floats_[std::move(name)] = value; }
    // 0 for a parameter never set.
    float GetFloat(std::string name) const;
    // Enters the named state (again, if it is the current one) and runs its behaviours.
    // An unknown name is logged and changes nothing. Returns whether it was entered.
    bool Play(std::string state);
    const std::string& currentState() const { return current_; }

    void addState(const std::string& name);
    void addBehaviour(const std::string& state, std::shared_ptr<PoserStateBehaviour> b);

    void onStart() override;

private:
    std::string CurrentState() const { return current_; }
    std::map<std::string, float> floats_;
    std::map<std::string, std::vector<std::shared_ptr<PoserStateBehaviour>>> behaviours_;
    std::string current_;
};

} // namespace engine
