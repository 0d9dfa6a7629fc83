/*
 * Switches a marker's two images independently of each other; a reference that is not set is
 * skipped, so a marker with a single image still works.
 */
#include "screens/WorldMarker.h"

namespace Views::WorldProgress {

void WorldMarker::SetStatus(bool active, bool finished) {
    if (engine::Image* a = Active.get()) a->setEnabled(active);
    if (engine::Image* f = Finished.get()) f->setEnabled(finished);
}

void WorldMarker::reflect(engine::TypeBuilder<WorldMarker>& t) {
    t.fullName("Views.WorldProgress.WorldMarker");
    t.field("Active", &WorldMarker::Active);
    t.field("Finished", &WorldMarker::Finished);
    t.method("SetStatus", &WorldMarker::SetStatus);
}

} // namespace Views::WorldProgress
