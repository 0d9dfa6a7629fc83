/*
 * Spawning, enabling and the timed run form one chain: SpawnAt places an instance and switches it
 * on, onEnable starts Run, and Run advances once per frame until it destroys the object. Run keeps
 * its elapsed time and the starting scale and colour in locals, so every frame is computed from
 * those and not from the previous frame's result.
 */
#include "effects/BurstFx.h"

#include <algorithm>

#include "platform/core/scene_object.h"
#include "platform/core/world.h"
#include "platform/render/MeshDrawer.h"
#include "platform/render/material.h"

void BurstFx::onEnable() { startRoutine(Run()); }

engine::Routine BurstFx::Run() {
    engine::MeshDrawer* puff = Puff.get();
    engine::Vec3 scale = puff ? puff->transform().localScale() : engine::Vec3(1);
    engine::Material* m = puff ? puff->material() : nullptr;
    engine::Color c = m ? m->GetColor("_Color") : engine::Color::white();
    float elapsed = 0;
    while (elapsed < Lifetime) {
        // Puff is asked again each frame because the mesh can go away while the routine waits; the
        // raw pointer would not show it.
        if (puff && Puff && m) {
            // A duration of zero or less goes straight to the end state instead of dividing by
            // zero.
            float k = PuffDuration > 0 ? std::min(elapsed / PuffDuration, 1.0f) : 1.0f;
            // Fast at first, settling: the pop of something bursting.
            float e = 1 - (1 - k) * (1 - k);
            // With the default 0.4 to 1.6, k = 0.5 gives e = 0.75 and a factor of 1.3.
            puff->transform().setLocalScale(scale * (PuffFrom + (PuffTo - PuffFrom) * e));
            m->SetColor("_Color", engine::Color(c.r, c.g, c.b, c.a * (1 - k)));
            if (k >= 1) puff->object().setActive(false);
        }
        co_await engine::NextFrame{};
        elapsed += world().time().frameTime;
    }
    world().destroy(object());
}

engine::SceneObject* BurstFx::SpawnAt(engine::World& world, const engine::TemplateRef& tpl, const engine::Vec3& position,
                                      engine::Transform* parent) {
    if (!tpl.valid()) return nullptr;
    engine::SceneObject* fx = engine::spawnTemplate(world, tpl, parent);
    if (!fx) return nullptr;
    fx->transform().setPosition(position);
    fx->setActive(true);
    return fx;
}

void BurstFx::reflect(engine::TypeBuilder<BurstFx>& t) {
    t.field("Lifetime", &BurstFx::Lifetime);
    t.field("Puff", &BurstFx::Puff);
    t.field("PuffFrom", &BurstFx::PuffFrom);
    t.field("PuffTo", &BurstFx::PuffTo);
    t.field("PuffDuration", &BurstFx::PuffDuration);
}
