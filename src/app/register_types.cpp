// The one explicit list of reflected game types, called once at start-up.
#include "platform/physics/PhysicsSystem.h"

namespace app {
void registerGameTypes() {
    engine::registerPhysicsTypes();
}
} // namespace app
