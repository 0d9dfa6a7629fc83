#pragma once
// The input area of the start menu: a press anywhere on it starts the run. It sits inside
// the start menu's View, so it only receives presses while the start menu is shown.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class StartScreenPanel : public engine::Component {
    ENGINE_REFLECT(StartScreenPanel)
public:
    void onPointerDown(const engine::PointerEvent&) override;
};
