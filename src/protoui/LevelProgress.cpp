/*
 * Passes a progress value to whichever bar is plugged in, at once or through a tween that calls
 * show() for its steps, and writes the level caption.
 */
#include "protoui/LevelProgress.h"

#include <algorithm>
#include <string>

#include "platform/core/world.h"
#include "platform/tween/Tweens.h"

namespace QuorvelProtoUI::Core {

void LevelProgress::show(float value) {
    // Clamps only what the bar gets: after 1.5, _lastValue stays 1.5 and the next tween starts
    // there.
    if (ProgressbarBase* bar = progressbar.get()) bar->SetValue(std::clamp(value, 0.0f, 1.0f));
}

void LevelProgress::SetProgress01(float value, bool instant) {
    // Without a tween service in this world the bar jumps to the value instead of staying behind.
    if (instant || !engine::Tweens::of(world())) {
        show(value);
    } else {
        engine::Tweens::value(*this, _lastValue, value, 0.4f, [this](float x) { show(x); });
    }
    _lastValue = value;
}

void LevelProgress::SetLevel(int value) {
    if (engine::Label* l = levelText.get()) l->setText("Level " + std::to_string(value));
}

void LevelProgress::reflect(engine::TypeBuilder<LevelProgress>& t) {
    t.fullName("QuorvelProtoUI.Core.LevelProgress");
    t.field("progressbar", &LevelProgress::progressbar);
    t.field("levelText", &LevelProgress::levelText);
    t.method("SetProgress01", &LevelProgress::SetProgress01);
    t.method("SetLevel", &LevelProgress::SetLevel);
    t.property("lastValue", &LevelProgress::lastValue);
}

} // namespace QuorvelProtoUI::Core
