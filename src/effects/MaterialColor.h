#pragma once
// Tints the object's own copy of its material ("_Color") once, on the first frame, so one
// shared prop material can serve props of many colours.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class MaterialColor : public engine::Component {
    ENGINE_REFLECT(MaterialColor)
public:
    engine::Color Color = engine::Color::white();

    void onStart() override;
};
