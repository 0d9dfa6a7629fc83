#pragma once
// What a particle emitter shows the renderer: a list of camera-facing quads. An emitter
// component implements this interface next to Component; the renderers find it in the world's
// per-type lists.
#include <cstddef>

#include "platform/core/math.h"

namespace engine {

class Component;
class Texture;

class ParticleSource {
public:
    virtual ~ParticleSource() = default;
    // The emitter component itself (for its enabled and active state).
    virtual const Component& sourceComponent() const = 0;
    virtual size_t count() const = 0;
    virtual Vec3 position(size_t i) const = 0;  // world space
    virtual float size(size_t i) const = 0;     // quad edge length in world units
    virtual Color color(size_t i) const = 0;
    // Optional picture for every quad (null: a soft round spot).
    virtual const Texture* particleTexture() const { return nullptr; }
};

} // namespace engine
