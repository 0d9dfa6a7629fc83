/*
 * Shifts the object once per enable; repeated enables add up, because nothing here puts the
 * earlier position back.
 */
#include "effects/LocalMoveFx.h"

#include "platform/core/scene_object.h"

void LocalMoveFx::onEnable() { transform().setLocalPosition(transform().localPosition() + transform().forward() * 50.0f); }

void LocalMoveFx::reflect(engine::TypeBuilder<LocalMoveFx>& t) {
    t.field("Duration", &LocalMoveFx::Duration);
    t.field("Delay", &LocalMoveFx::Delay);
    t.field("Offset", &LocalMoveFx::Offset);
}
