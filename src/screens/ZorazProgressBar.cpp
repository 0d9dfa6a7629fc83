/*
 * Shows run progress as a fill amount with a marker moving along it. Values arrive by two ways:
 * SetValueNow writes bar and marker at once, while SetValue tweens upward by calling SetValueNow
 * at each step. The bar image's fillAmount is the only store of the current value, and both
 * value() and the start of a tween read it. Model events feed the level numbers and the progress,
 * and show the bar only in the Game state.
 */
#include "screens/ZorazProgressBar.h"

#include <cmath>
#include <string>

#include "platform/core/transform.h"
#include "platform/ui/RectLayout.h"
#include "util/FloatEx.h"

using Models::GameState;

void ZorazProgressBar::onStart() {
    // Must be read before SetValueNow(0), which already moves the marker using the y and z kept
    // here. Read later, the marker would have been put at y 0 and z 0.
    if (engine::Image* marker = VerticalSprite.get()) verticalStartPos = marker->transform().localPosition();
    SetValueNow(0);
    if (GameModel) {
        // Set once by hand, because the subscription below reports only later level changes.
        SetLevel(GameModel->Level);
        following_.add(GameModel->ProgressChangedEvent, this, &ZorazProgressBar::GameModelProgressChangedEvent);
        following_.add(GameModel->StateChangedEvent, this, &ZorazProgressBar::GameModelStateChangedEvent);
        following_.add(GameModel->LevelChangedEvent, this, &ZorazProgressBar::GameModelOnLevelChangedEvent);
    }
}

void ZorazProgressBar::onDestroy() {
    following_.clear();
}

void ZorazProgressBar::GameModelStateChangedEvent() {
    if (currentState() == GameState::Game) {
        // Emptied before it is shown, so the bar does not appear with the fill of the run before.
        SetValueNow(0);
        Show();
    } else {
        Hide();
    }
}

void ZorazProgressBar::GameModelOnLevelChangedEvent() {
    if (GameModel) SetLevel(GameModel->Level);
}

void ZorazProgressBar::GameModelProgressChangedEvent() {
    if (GameModel) SetValue(GameModel->Progress);
}

float ZorazProgressBar::value() const {
    engine::Image* bar = ValueSprite.get();
    return bar ? bar->fillAmount : 0.0f;
}

void ZorazProgressBar::SetValueNow(float v) {
    // A start and finish at the same place would give 0 / 0; a bar must never take that in.
    if (!std::isfinite(v)) v = 0;
    engine::Image* bar = ValueSprite.get();
    if (!bar) return;
    bar->setFillAmount(v);
    engine::Image* marker = VerticalSprite.get();
    if (!marker) return;
    // The width is read on each call, so the marker follows a resized bar. With a width of 400,
    // the value 0.25 puts it at x = -200 + 0.25 * 400 = -100. Without a RectLayout the width
    // counts as 0 and the marker sits at x = 0.
    auto* rect = bar->getComponent<engine::RectLayout>();
    float w = rect ? rect->width() : 0.0f;
    float x = Utils::FloatEx::Remap(v, 0, 1, -w / 2, w / 2, true);
    marker->transform().setLocalPosition({x, verticalStartPos.y, verticalStartPos.z});
}

void ZorazProgressBar::SetValue(float v) {
    // The old tween is stopped before anything else, even if this call then returns early;
    // otherwise its next step would overwrite the new value.
    tween.kill(false);
    tween = engine::TweenHandle();
    if (!std::isfinite(v)) v = 0;
    engine::Image* bar = ValueSprite.get();
    if (!bar) return;
    // Starts from the fill on screen, not from the last target: a tween from 0.2 to 0.8 stopped at
    // 0.5 by a call with 0.9 goes on from 0.5.
    float from = bar->fillAmount;
    if (v < from) {
        bar->setFillAmount(v);
        return;
    }
    // Already there: a tween would only hold the marker in place for 0.2 s against the level
    // controller, which sets the bar every frame of a run (every run starts with a reset to 0).
    if (v == from) return;
    if (!engine::Tweens::of(world())) {
        SetValueNow(v);  // no tween module in this world: go there at once
        return;
    }
    tween = engine::Tweens::value(*this, from, v, 0.2f, [this](float x) { SetValueNow(x); });
}

// Level counts from 0, so level 0 reads "1" and "2". The highest int, 2147483647, reads 2147483648
// and 2147483649, where int arithmetic would overflow.
void ZorazProgressBar::SetLevel(int level) {
    // 64-bit, so the last level number still reads right.
    auto n = static_cast<long long>(level);
    if (engine::Label* l = CurrentLevelText.get()) l->setText(std::to_string(n + 1));
    if (engine::Label* l = NextLevelText.get()) l->setText(std::to_string(n + 2));
}

void ZorazProgressBar::reflect(engine::TypeBuilder<ZorazProgressBar>& t) {
    t.base<Kernel::ZorazView>();
    t.field("Tutor", &ZorazProgressBar::Tutor);
    t.field("ValueSprite", &ZorazProgressBar::ValueSprite);
    t.field("VerticalSprite", &ZorazProgressBar::VerticalSprite);
    t.field("CurrentLevelText", &ZorazProgressBar::CurrentLevelText);
    t.field("NextLevelText", &ZorazProgressBar::NextLevelText);
    t.property("value", &ZorazProgressBar::value);
    t.method("GameModelStateChangedEvent", &ZorazProgressBar::GameModelStateChangedEvent);
    t.method("GameModelOnLevelChangedEvent", &ZorazProgressBar::GameModelOnLevelChangedEvent);
    t.method("GameModelProgressChangedEvent", &ZorazProgressBar::GameModelProgressChangedEvent);
    t.method("SetValueNow", &ZorazProgressBar::SetValueNow);
    t.method("SetValue", &ZorazProgressBar::SetValue);
    t.method("SetLevel", &ZorazProgressBar::SetLevel);
}
