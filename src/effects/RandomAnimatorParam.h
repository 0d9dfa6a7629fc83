#pragma once
// Sets a float parameter of the object's poser to a random value in [min, max] each time the
// poser enters `state` (every state when `state` is empty). Attached on the same object as
// the poser; it hooks itself into the poser on creation.
#include <string>

#include "platform/anim/Poser.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class RandomAnimatorParam : public engine::Component {
    ENGINE_REFLECT(RandomAnimatorParam)
public:
    std::string paramName = "Random";
    float min = 0.0f;
    float max = 1.0f;
    std::string state;

    void onCreate() override;
    void OnStateEnter(engine::Poser& poser);
};
