// The one explicit list of reflected game types, called once at start-up. Each subsystem adds
// its types here and fills in the hooks it serves (see game_hooks.h).
#include "app/game_hooks.h"
#include "effects/LightSettings.h"
#include "platform/reflect/registry.h"
#include "platform/render/register_render_types.h"

namespace app {

GameHooks& hooks() {
    static GameHooks h;
    return h;
}

void registerGameTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    // Engine modules.
    engine::registerRenderTypes();
    // Effects.
    engine::Registry::instance().add<LightSettings>();
}

} // namespace app
