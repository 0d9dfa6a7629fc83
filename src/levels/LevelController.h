#pragma once
// The controller of a level scene: starts the run when the game begins.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class LevelController : public engine::Component {
    ENGINE_REFLECT(LevelController)
public:
    void StartLevel() {}
};
