#pragma once
// Finding the one component of a type from event handlers (a gate passed, dirt cleaned). The
// world's findFirst reads its kept list of the type, so this is the same call; it stays for the
// handlers that name it.
#include "platform/core/world.h"

namespace Utils {

// The first T in findFirst's order that is not destroyed, on an object that is not destroyed
// and (unless includeInactive) active; null when there is none.
template <typename T>
T* firstOf(const engine::World& world, bool includeInactive = false) {
    return world.findFirst<T>(includeInactive);
}

} // namespace Utils
