#pragma once
// The slide overlay: its target swings back and forth along one axis, centred on the origin
// of the target's parent, with the game clock. It is meant for the first two levels: each time
// it is enabled it reads the game's level, shows `message` below level 2 and otherwise puts
// "SLIDE TO PLAY" on the text line and deactivates itself (a text line placed outside the
// overlay keeps that prompt).
#include <string>

#include "platform/core/math.h"
#include "platform/ui/Label.h"
#include "protoui/ScreenBase.h"

namespace QuorvelProtoUI::Core {

class ScreenTutorialSlide : public ScreenBase {
    ENGINE_REFLECT(ScreenTutorialSlide)
public:
    engine::Ref<engine::Label> tutorialText;
    std::string message = "Slide to MOVE";
    engine::Ref<engine::SceneObject> target;
    engine::Vec3 axis{1, 0, 0};
    float speed = 3;        // radians per second
    float amplitude = 100;  // in the target's local units

    void onEnable() override;
    void onUpdate() override;

    // The swing offset at game time `time` (seconds).
    engine::Vec3 offsetAt(double time) const;
    // The rule: the swinging hand is for levels 0 and 1 only.
    static bool showsHandOnLevel(int level) { return level < 2; }
};

} // namespace QuorvelProtoUI::Core
