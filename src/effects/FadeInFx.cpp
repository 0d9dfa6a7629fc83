#include "effects/FadeInFx.h"

#include <vector>

#include "platform/core/scene_object.h"
#include "platform/tween/Tweens.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ui_tweens.h"

namespace {

template <typename T>
void restartFade(T& target, float duration, float delay) {
    // A world without tweens (a bare test world) cannot fade: show the panel as it is meant
    // to end rather than leave it invisible.
    if (!engine::Tweens::of(target.world())) {
        target.setAlpha(1);
        return;
    }
    target.setAlpha(0);
    engine::Tweens::kill(target, false);
    engine::fade(target, 1.0f, duration).setDelay(delay);
}

// Components of `obj` and of the descendants that are switched on. Read from the objects' own
// flags: while a parent is being switched on this hook runs before its children count as
// active, and they must fade in with it.
template <typename T>
void collectSwitchedOn(engine::SceneObject& obj, std::vector<T*>& out) {
    for (T* c : obj.getComponents<T>()) out.push_back(c);
    for (engine::Transform* ch : obj.transform().children())
        if (ch->object().ownActive() && !ch->object().isDestroyed()) collectSwitchedOn(ch->object(), out);
}
} // namespace

void FadeInFx::onEnable() {
    std::vector<engine::Image*> images;
    std::vector<engine::Label*> labels;
    collectSwitchedOn(object(), images);
    collectSwitchedOn(object(), labels);
    for (engine::Image* image : images) restartFade(*image, Duration, Delay);
    for (engine::Label* label : labels) restartFade(*label, Duration, Delay);
}

void FadeInFx::reflect(engine::TypeBuilder<FadeInFx>& t) {
    t.field("Duration", &FadeInFx::Duration);
    t.field("Delay", &FadeInFx::Delay);
}
