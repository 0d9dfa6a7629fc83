#pragma once
// A floating text in the 3D scene: on its first frame it hops up by ExtraY, then stays
// FloatDuration seconds and removes itself.
#include <string>

#include "platform/core/component.h"
#include "platform/core/routine.h"
#include "platform/reflect/registry.h"
#include "platform/ui/WorldLabel.h"
#include "util/game_kinds.h"

class Popup : public engine::Component {
    ENGINE_REFLECT(Popup)
    ENGINE_COMPONENT_KIND(Popup, kKindPopup)
public:
    float ExtraY = 2.0f;
    float Duration = 0.5f;
    float FloatDuration = 2.0f;
    float JumpPower = 3.0f;
    engine::Ref<engine::WorldLabel> TextMesh;

    void SetText(std::string text);
    void SetColor(engine::Color colour);

    void onStart() override;

protected:
    // Hops to `end` (world position) and removes the object FloatDuration seconds after landing.
    void jumpTo(engine::Vec3 end);

private:
    engine::Routine destroyLater();
};
