/*
 * Each overload hands the tween system a getter and a setter for one alpha value. The lambdas hold
 * a plain pointer to the component, so they must not run after it is gone.
 */
#include "platform/ui/ui_tweens.h"

#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/UiGroup.h"
#include "platform/ui/WorldLabel.h"

namespace engine {

TweenHandle fade(Image& image, float alpha, float duration) {
    Image* ip = &image;
    return Tweens::to(image, [ip] { return ip->color.a; }, [ip](float a) { ip->color.a = a; }, alpha, duration);
}

TweenHandle fade(Label& label, float alpha, float duration) {
    Label* lp = &label;
    return Tweens::to(label, [lp] { return lp->color.a; }, [lp](float a) { lp->color.a = a; }, alpha, duration);
}

TweenHandle fade(WorldLabel& label, float alpha, float duration) {
    WorldLabel* lp = &label;
    return Tweens::to(label, [lp] { return lp->color.a; }, [lp](float a) { lp->color.a = a; }, alpha, duration);
}

// Writes only the group's alpha; its `blocksRaycasts` and the colours of the elements below stay
// as they were.
TweenHandle fade(UiGroup& group, float alpha, float duration) {
    UiGroup* gp = &group;
    return Tweens::to(group, [gp] { return gp->alpha; }, [gp](float a) { gp->alpha = a; }, alpha, duration);
}

} // namespace engine
