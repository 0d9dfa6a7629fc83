/*
 * Forwards a component's calls to its scene object and that object's world, so most of them need
 * object_ to be set first.
 */
#include "platform/core/component.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/reflect/registry.h"

namespace engine {

// Expires the life token, so a Ref to this component reads as empty from here on.
Component::~Component() { endLife(); }

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }
const std::string& Component::name() const { return object_->name(); }

std::string_view Component::typeName() const {
    const TypeInfo* t = Registry::instance().typeOf(*this);
    return t ? std::string_view(t->name) : std::string_view("Component");
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    // Stored before the world is told, so isLive() already gives the new answer during that call.
    enabled_ = on;
    // On a detached object (World::createDetached) the world hears of it at adoption.
    if (object_->scene()) object_->world().componentEnabledChanged(*this);
}

bool Component::isLive() const {
    return enabled_ && !destroyRequested_ && object_->activeInTree();
}

RoutineId Component::startRoutine(Routine routine) { return world().startRoutine(*this, std::move(routine)); }
void Component::stopRoutine(RoutineId id) { world().stopRoutine(id); }
void Component::stopAllRoutines() { world().stopRoutinesOf(*this); }

} // namespace engine
