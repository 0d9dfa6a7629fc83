#pragma once
// Marks an object that blades may cut, and says what its pieces are like. Which blades can
// reach it at all is decided by the physics layers of its collider (Collider.h).
#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/render/material.h"

namespace engine {

class Cuttable : public Component {
    ENGINE_REFLECT(Cuttable)
    ENGINE_COMPONENT_KIND(Cuttable, kKindCuttable)
public:
    // Drawn on the cut faces; none: the cut face uses the object's own material.
    AssetRef<Material> capMaterial;
    // Seconds the pieces stay before they are removed (0: they stay).
    float pieceLifetime = 4.0f;
    // Whether the pieces can be cut again (they carry a copy of this marker).
    bool piecesCuttable = false;
    // Physics layer and mask of the pieces' colliders (-1 for the layer: the object's own).
    int pieceLayer = -1;
    int pieceLayerMask = -1;
};

} // namespace engine
