#pragma once
// Common base of the game's controllers.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"

class ZorazController : public engine::Component {
    ENGINE_REFLECT(ZorazController)
};
