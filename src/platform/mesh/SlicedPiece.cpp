/*
 * Schedules the removal of its own object when the component starts, if lifetime is positive then;
 * at zero or below the piece stays.
 */
#include "platform/mesh/SlicedPiece.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace engine {

void SlicedPiece::onStart() {
    if (lifetime > 0) startRoutine(expire());
}

Routine SlicedPiece::expire() {
    co_await WaitSeconds{lifetime};
    world().destroy(object());
}

void SlicedPiece::reflect(TypeBuilder<SlicedPiece>& t) {
    t.field("sourceName", &SlicedPiece::sourceName);
    t.field("lifetime", &SlicedPiece::lifetime);
}

} // namespace engine
