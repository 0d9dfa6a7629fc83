#pragma once
// Switches a colour property of the object's own material between two colours. The switch
// times count from game time 0, not from when the object appeared: an object created late
// switches once per frame until its schedule has caught up with the game time.
#include <string>

#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/render/material.h"

class MaterialBlink : public engine::Component {
    ENGINE_REFLECT(MaterialBlink)
public:
    bool State = false;
    float OnDuration = 0.5f;
    float OffDuration = 0.5f;
    std::string ColorProperty = "_Color";
    engine::Color OnColor = engine::Color::white();
    engine::Color OffColor = engine::Color::black();

    void onStart() override;
    void onUpdate() override;
    float NextSwitch() const { return nextSwitch; }

private:
    engine::Material* mat = nullptr;  // owned by the object's mesh drawer
    float nextSwitch = 0;
};
