/*
 * Turns the object about y alone, in steps scaled by the frame's length.
 */
#include "gameplay/Rotator.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

using engine::Vec3;

void Rotator::onUpdate() { transform().rotate(Vec3(0, 1, 0) * Speed * world().time().frameTime); }
void Rotator::reflect(engine::TypeBuilder<Rotator>& t) { t.field("Speed", &Rotator::Speed); }
