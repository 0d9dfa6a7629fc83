#pragma once
// The swerve overlay: its target runs along a figure-eight lying on its side, centred on
// where its layout rectangle was placed, with the game clock. The path reaches +-2 x radius
// horizontally and about +-0.707 x radius vertically; one loop takes 2 pi / speed seconds.
#include <string>

#include "platform/core/math.h"
#include "platform/ui/Label.h"
#include "platform/ui/RectLayout.h"
#include "protoui/ScreenBase.h"

namespace QuorvelProtoUI::Core {

class ScreenTutorialSwerve : public ScreenBase {
    ENGINE_REFLECT(ScreenTutorialSwerve)
public:
    engine::Ref<engine::Label> tutorialText;
    std::string message = "Slide to MOVE";
    engine::Ref<engine::SceneObject> target;  // needs a layout rectangle
    float radius = 100;
    float speed = 1;

    void onStart() override;
    void onUpdate() override;

    // The anchored position at game time `time` (seconds) for the path centred on `centre`.
    engine::Vec2 positionAt(double time, engine::Vec2 centre) const;

private:
    engine::Ref<engine::RectLayout> _rect;
    engine::Vec2 _startPosition{0, 0};
};

} // namespace QuorvelProtoUI::Core
