/*
 * Answers the per-particle queries from the ParticleEmitter on the same object, which is looked up
 * afresh on each call, so no particle data is held here.
 */
#include "platform/mesh/ParticleDrawer.h"

#include "platform/core/scene_object.h"
#include "platform/mesh/ParticleEmitter.h"

namespace engine {

void ParticleDrawer::reflect(TypeBuilder<ParticleDrawer>& t) { t.field("material", &ParticleDrawer::material); }

ParticleEmitter* ParticleDrawer::emitter() const { return object().getComponent<ParticleEmitter>(); }

size_t ParticleDrawer::count() const {
    const ParticleEmitter* e = emitter();
    return e && e->enabled() ? e->particles().size() : 0;
}

// Needs i below count(), which is 0 without an emitter; this method and the two after it rely on
// that.
Vec3 ParticleDrawer::position(size_t i) const { return emitter()->particles()[i].position; }

float ParticleDrawer::size(size_t i) const { return emitter()->particles()[i].size; }

Color ParticleDrawer::color(size_t i) const {
    Color c = emitter()->particles()[i].color;
    // Without a material the particle keeps its own colour.
    if (const Material* m = material.get()) {
        Color tint = m->GetColor("_Color");
        c = {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a};
    }
    return c;
}

const Texture* ParticleDrawer::particleTexture() const {
    const Material* m = material.get();
    return m ? m->GetTexture("_MainTex") : nullptr;
}

} // namespace engine
