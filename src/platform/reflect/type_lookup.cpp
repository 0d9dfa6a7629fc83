/*
 * Searches a world's components for the first one that matches a registered type and passes an
 * optional filter.
 */
#include "platform/reflect/type_lookup.h"

#include "platform/core/world.h"
#include "platform/reflect/registry.h"

namespace engine {

Component* findComponentOfType(const World& world, const TypeInfo* type, bool includeInactive,
                               const std::function<bool(Component&)>& accept) {
    if (!type) return nullptr;
    Component* found = nullptr;
    world.forEachComponent(includeInactive, [&](Component* c) {
        // Components of unregistered types are passed over. The type test comes first, so `accept`
        // sees only components of the wanted type.
        const TypeInfo* t = Registry::instance().typeOf(*c);
        if (t && t->isA(type) && (!accept || accept(*c))) found = c;
        return found == nullptr;
    });
    return found;
}

} // namespace engine
