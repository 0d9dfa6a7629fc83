#pragma once
// Finding components by their registered type name (scenario commands, screen waits).
#include <functional>

#include "platform/core/component.h"

namespace engine {

class World;
struct TypeInfo;

// The first component of the loaded scenes (in lookup order) whose registered type is `type` or
// derives from it and that `accept` (when given) takes; null when there is none.
Component* findComponentOfType(const World& world, const TypeInfo* type, bool includeInactive,
                               const std::function<bool(Component&)>& accept = {});

} // namespace engine
