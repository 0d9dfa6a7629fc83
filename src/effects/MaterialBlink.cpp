/*
 * Fetches the object's own material on the first frame, then changes its colour whenever game time
 * reaches the next scheduled switch.
 */
#include "effects/MaterialBlink.h"

#include "effects/own_material.h"
#include "platform/core/world.h"

void MaterialBlink::onStart() { mat = ownMaterial(*this, "MaterialBlink"); }

void MaterialBlink::onUpdate() {
    if (world().time().time < nextSwitch) return;
    // Without a material the schedule still advances.
    if (mat) mat->SetColor(ColorProperty, State ? OnColor : OffColor);
    State = !State;
    // Adding to the schedule instead of to the current time keeps late frames from accumulating
    // drift.
    nextSwitch += State ? OnDuration : OffDuration;
}

void MaterialBlink::reflect(engine::TypeBuilder<MaterialBlink>& t) {
    t.field("State", &MaterialBlink::State);
    t.field("OnDuration", &MaterialBlink::OnDuration);
    t.field("OffDuration", &MaterialBlink::OffDuration);
    t.field("ColorProperty", &MaterialBlink::ColorProperty);
    t.field("OnColor", &MaterialBlink::OnColor);
    t.field("OffColor", &MaterialBlink::OffColor);
    t.property("NextSwitch", &MaterialBlink::NextSwitch);
}
