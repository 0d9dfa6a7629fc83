#pragma once
// A short effect spawned where something happens (dirt cleaned, a gate entered): the particle
// emitters under it burst when it is enabled, an optional `Puff` mesh swells from `PuffFrom`
// to `PuffTo` times its scale while its colour fades out, and the whole object removes itself
// after `Lifetime` seconds. Effect templates keep their root inactive, so SpawnAt() can place
// them before their emitters wake.
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/reflect/registry.h"
#include "platform/scene/scene_data.h"

namespace engine { class MeshDrawer; }

class BurstFx : public engine::Component {
    ENGINE_REFLECT(BurstFx)
public:
    float Lifetime = 1.5f;
    engine::Ref<engine::MeshDrawer> Puff;
    float PuffFrom = 0.4f;
    float PuffTo = 1.6f;
    float PuffDuration = 0.35f;

    void onEnable() override;

    // Spawns `tpl` under `parent` (null: the root of the active scene) at the world `position`
    // and enables it. Null (nothing spawned) when the template is not set or cannot be read
    // (logged by the spawn).
    static engine::SceneObject* SpawnAt(engine::World& world, const engine::TemplateRef& tpl, const engine::Vec3& position,
                                        engine::Transform* parent = nullptr);

private:
    engine::Routine Run();
};
