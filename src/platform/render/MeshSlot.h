#pragma once
// Holds the mesh an object shows; the mesh renderer draws it. Deformation replaces the held
// mesh with its own output mesh, so renderers and colliders that read it get the deformed one.
#include <memory>

#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/render/mesh.h"

namespace engine {

class MeshSlot : public Component {
    ENGINE_REFLECT(MeshSlot)
    ENGINE_COMPONENT_KIND(MeshSlot, kKindMeshSlot)
public:
    std::shared_ptr<Mesh> sharedMesh;
    int vertexCount() const { return sharedMesh ? static_cast<int>(sharedMesh->vertices.size()) : 0; }
};

} // namespace engine
