/*
 * Slides its object in a routine that shifts the local position once per frame until the time is
 * up.
 */
#include "gameplay/Player_Modifier.h"

#include "platform/core/scene_object.h"
#include "platform/core/world.h"

using engine::Vec3;

void Player_Modifier::StartMove() { startRoutine(Delayer()); }

engine::Routine Player_Modifier::Delayer() {
    float t = 0;
    do {
        t += world().time().frameTime / 5.0f;
        Vec3 p = transform().localPosition();
        // The step is per frame: at 60 frames per second the defaults give 300 steps, moving x by
        // 1.5 and z by -0.75.
        transform().setLocalPosition(Vec3(p.x + Speed * X_Direction, p.y, p.z + Speed * -0.5f));
        co_await engine::NextFrame{};
    } while (t < 1);
}

void Player_Modifier::reflect(engine::TypeBuilder<Player_Modifier>& t) {
    t.field("Speed", &Player_Modifier::Speed);
    t.field("X_Direction", &Player_Modifier::X_Direction);
    t.method("StartMove", &Player_Modifier::StartMove);
}
