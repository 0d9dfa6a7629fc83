/*
 * Decides on enabling whether the tutorial applies to the current level, and swings a target
 * object to and fro while it updates. The level comes from the game model when there is one.
 */
#include "protoui/ScreenTutorialSlide.h"

#include <cmath>

#include "flow/GameController.h"
#include "flow/models/GameModel.h"
#include "platform/core/portable_math.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace QuorvelProtoUI::Core {

void ScreenTutorialSlide::onEnable() {
    // Without a game (the kit's own demo, a prototype scene) the overlay acts as on the first
    // level, so the hand can be seen there.
    int level = 0;
    auto* controller = world().findFirst<Controllers::GameController>();
    Models::GameModel* model = controller ? controller->GameModel() : nullptr;
    if (model) level = model->Level;
    else engine::logf(engine::LogLevel::Info, "ScreenTutorialSlide on '", object().path(),
                      "': no game controller with a game model; showing the first-level tutorial");
    engine::Label* text = tutorialText.get();
    if (showsHandOnLevel(level)) {
        if (text) text->setText(message);
        return;
    }
    if (text) text->setText("SLIDE TO PLAY");
    // Show() on a level without the hand therefore ends with the overlay hidden again.
    Hide();
}

engine::Vec3 ScreenTutorialSlide::offsetAt(double time) const {
    // Swings between plus and minus amplitude along axis. With axis (1, 0, 0), amplitude 50 and
    // speed 2, the offset peaks at x = 50 when time is about 0.785. The sine is taken in double,
    // so a large time keeps its precision.
    return axis * amplitude * static_cast<float>(engine::pm::sin(time * speed));
}

void ScreenTutorialSlide::onUpdate() {
    // Replaces the local position, so the swing centres on the parent's origin. World time drives
    // it, so showing the overlay does not restart the swing.
    if (engine::SceneObject* t = target.get()) t->transform().setLocalPosition(offsetAt(world().time().time));
}

void ScreenTutorialSlide::reflect(engine::TypeBuilder<ScreenTutorialSlide>& t) {
    t.base<ScreenBase>();
    t.fullName("QuorvelProtoUI.Core.ScreenTutorialSlide");
    t.field("tutorialText", &ScreenTutorialSlide::tutorialText);
    t.field("message", &ScreenTutorialSlide::message);
    t.field("target", &ScreenTutorialSlide::target);
    t.field("axis", &ScreenTutorialSlide::axis);
    t.field("speed", &ScreenTutorialSlide::speed);
    t.field("amplitude", &ScreenTutorialSlide::amplitude);
}

} // namespace QuorvelProtoUI::Core
