// The one explicit list of reflected game types, called once at start-up.
#include "platform/ui/ui_types.h"

namespace app {
void registerGameTypes() {
    engine::registerUiTypes();
}
} // namespace app
