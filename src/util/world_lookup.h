#pragma once
// Finding the one component of a type from event handlers (a gate passed, dirt cleaned): the
// same answer as World::findFirst, read from the world's kept list of that type instead of a
// scan over every component.
#include "platform/core/world.h"

namespace Utils {

// The first T in findFirst's order that is not destroyed, on an object that is not destroyed
// and (unless includeInactive) active; null when there is none.
template <typename T>
T* firstOf(const engine::World& world, bool includeInactive = false) {
    for (T* t : world.componentsOf<T>()) {
        if (t->isDestroyed() || t->object().isDestroyed()) continue;
        if (includeInactive || t->object().activeInTree()) return t;
    }
    return nullptr;
}

} // namespace Utils
