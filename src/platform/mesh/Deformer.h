#pragma once
// Base of the mesh deformers. A deformer works in its own object's space: the deformable mesh
// moves points into that space, lets the deformer change them and moves them back, so placing,
// turning and scaling the deformer's object places the effect. A deformer takes part while it
// is enabled and its object is active.
#include <cstddef>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/reflect/registry.h"

namespace engine {

class Deformer : public Component {
    ENGINE_REFLECT(Deformer)
public:
    // Changes n points given in mesh space: toLocal takes them into deformer space, toMesh
    // brings them back. Called once per frame per deformable mesh; must not allocate.
    virtual void deform(Vec3* points, size_t n, const Mat4& toLocal, const Mat4& toMesh) const = 0;
};

} // namespace engine
