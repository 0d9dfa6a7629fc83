/*
 * Shows coloured text that hops to a point, waits and then destroys its object. onStart chooses
 * the end point and calls jumpTo, whose tween starts destroyLater on completion, so the wait
 * counts from landing.
 */
#include "effects/Popup.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/tween/Tweens.h"

using engine::Vec3;

void Popup::SetText(std::string text) {
    // Without a label the text is dropped silently.
    if (engine::WorldLabel* l = TextMesh.get()) l->setText(text);
}

void Popup::SetColor(engine::Color colour) {
    if (engine::WorldLabel* l = TextMesh.get()) l->setColor(colour);
}

void Popup::onStart() { jumpTo(transform().position() + Vec3(0, ExtraY, 0)); }

void Popup::jumpTo(Vec3 end) {
    // With the defaults, hop and wait add up to 0.5 + 2 = 2.5 seconds.
    engine::Tweens::jump(transform(), end, JumpPower, 1, Duration).onComplete([this] { startRoutine(destroyLater()); });
}

engine::Routine Popup::destroyLater() {
    co_await engine::WaitSeconds{FloatDuration};
    world().destroy(object());
}

void Popup::reflect(engine::TypeBuilder<Popup>& t) {
    t.field("ExtraY", &Popup::ExtraY);
    t.field("Duration", &Popup::Duration);
    t.field("FloatDuration", &Popup::FloatDuration);
    t.field("JumpPower", &Popup::JumpPower);
    t.field("TextMesh", &Popup::TextMesh);
    t.method("SetText", &Popup::SetText);
    t.method("SetColor", &Popup::SetColor);
}
