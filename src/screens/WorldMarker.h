#pragma once
// One level marker of the world progress bar: the current-level look and the done look are
// two images switched on and off; the marker itself stays active either way.
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/ui/Image.h"

namespace Views::WorldProgress {

class WorldMarker : public engine::Component {
    ENGINE_REFLECT(WorldMarker)
public:
    engine::Ref<engine::Image> Active;
    engine::Ref<engine::Image> Finished;

    void SetStatus(bool active, bool finished);
};

} // namespace Views::WorldProgress
