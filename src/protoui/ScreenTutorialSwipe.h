#pragma once
// The swipe overlay: its target is pushed along `direction` by `amplitude` in `duration`
// seconds (eased in and out), rests `delay` seconds near the end and jumps back to the start.
// The push is centred on where the target was placed.
#include <string>

#include "platform/core/math.h"
#include "platform/ui/Label.h"
#include "protoui/ScreenBase.h"

namespace QuorvelProtoUI::Core {

class ScreenTutorialSwipe : public ScreenBase {
    ENGINE_REFLECT(ScreenTutorialSwipe)
public:
    engine::Ref<engine::Label> tutorialText;
    std::string message = "Swipe to MOVE";
    engine::Ref<engine::SceneObject> target;
    engine::Vec3 direction{1, 0, 0};
    float amplitude = 100;
    float duration = 0.5f;
    float delay = 1;

    void onStart() override;
    void onUpdate() override;

    // Advances the cycle by `dt` seconds and places the target.
    void step(float dt);
    float countdown() const { return _countdown; }

private:
    engine::Vec3 _startPosition{0, 0, 0};
    engine::Vec3 _endPosition{0, 0, 0};
    float _countdown = 0;
};

} // namespace QuorvelProtoUI::Core
