// The one explicit list of reflected game types, called once at start-up.
#include "effects/LightSettings.h"
#include "platform/reflect/registry.h"
#include "platform/render/register_render_types.h"

namespace app {
void registerGameTypes() {
    engine::registerRenderTypes();
    engine::Registry::instance().add<LightSettings>();
}
} // namespace app
