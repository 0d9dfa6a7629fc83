#pragma once
// A level caption and a pluggable bar. SetProgress01 moves the bar in 0.4 s (or at once);
// each call starts its own tween from the value of the call before, so calls in quick
// succession run side by side and the one that steps last each frame shows.
#include "platform/ui/Label.h"
#include "protoui/ProgressbarBase.h"

namespace QuorvelProtoUI::Core {

class LevelProgress : public engine::Component {
    ENGINE_REFLECT(LevelProgress)
public:
    engine::Ref<ProgressbarBase> progressbar;
    engine::Ref<engine::Label> levelText;

    void SetProgress01(float value, bool instant);
    // "Level N" with the number as passed.
    void SetLevel(int value);
    float lastValue() const { return _lastValue; }

private:
    void show(float value);
    float _lastValue = 0;
};

} // namespace QuorvelProtoUI::Core
