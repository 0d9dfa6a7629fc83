/*
 * Turns the object every frame by its per-axis rates, scaled with frame time.
 */
#include "gameplay/Rotate.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

void Rotate::onUpdate() { transform().rotate(Speed * world().time().frameTime); }
void Rotate::reflect(engine::TypeBuilder<Rotate>& t) { t.field("Speed", &Rotate::Speed); }
