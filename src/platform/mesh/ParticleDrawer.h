#pragma once
// Draws the particles of the ParticleEmitter on its own object as camera-facing quads with a
// material: the material's "_MainTex" picture (none: a soft round spot) tinted by its "_Color"
// and by each particle's colour.
#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/render/material.h"
#include "platform/render/particle_source.h"

namespace engine {

class ParticleEmitter;

class ParticleDrawer : public Component, public ParticleSource {
    ENGINE_REFLECT(ParticleDrawer)
public:
    AssetRef<Material> material;

    void setMaterial(Material* m, std::string path = {}) { material.ptr = m; material.path = std::move(path); }

    const Component& sourceComponent() const override { return *this; }
    size_t count() const override;
    Vec3 position(size_t i) const override;
    float size(size_t i) const override;
    Color color(size_t i) const override;
    const Texture* particleTexture() const override;

private:
    ParticleEmitter* emitter() const;
};

} // namespace engine
