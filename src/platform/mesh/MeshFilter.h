#pragma once
// Holds the mesh that the object's renderer draws (and that physics and deformation read).
#include <memory>

#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/render/mesh.h"

namespace engine {

class MeshFilter : public Component {
    ENGINE_REFLECT(MeshFilter)
public:
    std::shared_ptr<engine::Mesh> mesh;
};

inline void MeshFilter::reflect(TypeBuilder<MeshFilter>&) {}

} // namespace engine
