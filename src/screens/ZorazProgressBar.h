#pragma once
// The in-run progress bar: a horizontally filled bar for the distance covered, a marker that
// travels along it, and the numbers of the current and the next level at its ends. The level
// controller drives it with SetValueNow() every frame of a run; the finish line shows and
// hides the hint object Tutor.
#include "platform/core/math.h"
#include "platform/core/subscriptions.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "screens/ZorazView.h"

class ZorazProgressBar : public Kernel::ZorazView {
    ENGINE_REFLECT(ZorazProgressBar)
public:
    engine::Ref<engine::SceneObject> Tutor;
    engine::Ref<engine::Image> ValueSprite;
    engine::Ref<engine::Image> VerticalSprite;
    engine::Ref<engine::Label> CurrentLevelText;
    engine::Ref<engine::Label> NextLevelText;

    void onStart() override;
    void onDestroy() override;
    void GameModelStateChangedEvent();
    void GameModelOnLevelChangedEvent();
    void GameModelProgressChangedEvent();

    // Bar and marker at once: the marker sits at the bar's left edge at 0, its centre at 0.5
    // and its right edge at 1 and above.
    void SetValueNow(float value);
    // Down: the fill jumps (the marker stays). Up: a 0.2 s tween through SetValueNow. A call
    // stops the tween of the call before it where it is.
    void SetValue(float value);
    // "level + 1" and "level + 2" at the two ends.
    void SetLevel(int level);

    float value() const;

private:
    engine::Vec3 verticalStartPos{0, 0, 0};
    engine::TweenHandle tween;
    engine::Subscriptions following_;  // the model's events this screen follows
};
