/*
 * Moves a layout rectangle along a closed curve computed straight from the game clock, so no
 * progress is stored between frames. The first frame caches the target's rectangle and its placed
 * position; each update passes that position and the current time to positionAt and overwrites the
 * anchored position with the result. When no rectangle was found, the cached reference stays empty
 * and updates do nothing.
 */
#include "protoui/ScreenTutorialSwerve.h"

#include <cmath>

#include "platform/core/portable_math.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/core/world.h"

namespace QuorvelProtoUI::Core {

void ScreenTutorialSwerve::onStart() {
    engine::SceneObject* t = target.get();
    _rect.reset(t ? t->getComponent<engine::RectLayout>() : nullptr);
    // Taken before the first update moves the rectangle, so the centre stays fixed.
    if (engine::RectLayout* r = _rect.get()) _startPosition = r->anchoredPosition;
    else engine::logf(engine::LogLevel::Warning, "ScreenTutorialSwerve on '", object().path(),
                      "': the target is not set or has no RectLayout; nothing moves");
    if (engine::Label* l = tutorialText.get()) l->setText(message);
}

engine::Vec2 ScreenTutorialSwerve::positionAt(double time, engine::Vec2 centre) const {
    double t = time * speed;
    // The divisor runs from 2 to 4, so it is never zero and s stays between 0.5 and 1. With radius
    // 100, t = 0 gives s = 1 and an offset of (200, 0); t = pi/2 gives s = 0.5 and an offset of
    // (0, 0), where the loops cross.
    double s = 2.0 / (3.0 - engine::pm::cos(2 * t));
    return {centre.x + static_cast<float>(radius * 2 * s * engine::pm::cos(t)),
            centre.y + static_cast<float>(radius * s * engine::pm::sin(2 * t))};
}

void ScreenTutorialSwerve::onUpdate() {
    if (engine::RectLayout* r = _rect.get()) r->anchoredPosition = positionAt(world().time().time, _startPosition);
}

void ScreenTutorialSwerve::reflect(engine::TypeBuilder<ScreenTutorialSwerve>& t) {
    t.base<ScreenBase>();
    t.fullName("QuorvelProtoUI.Core.ScreenTutorialSwerve");
    t.field("tutorialText", &ScreenTutorialSwerve::tutorialText);
    t.field("message", &ScreenTutorialSwerve::message);
    t.field("target", &ScreenTutorialSwerve::target);
    t.field("radius", &ScreenTutorialSwerve::radius);
    t.field("speed", &ScreenTutorialSwerve::speed);
}

} // namespace QuorvelProtoUI::Core
