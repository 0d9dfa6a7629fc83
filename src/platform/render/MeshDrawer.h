#pragma once
// Draws the object's MeshSlot mesh with one material. The material is a shared asset; the
// first call to material() gives this renderer its own copy, so changing it leaves the shared
// one (and every other object using it) alone.
#include <memory>

#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/reflect/registry.h"
#include "platform/render/material.h"

namespace engine {

class Mesh;
class MeshSlot;

class MeshDrawer : public Component {
    ENGINE_REFLECT(MeshDrawer)
    ENGINE_COMPONENT_KIND(MeshDrawer, kKindMeshDrawer)
public:
    AssetRef<Material> sharedMaterial;

    // Replaces the shared material and drops this renderer's own copy.
    void setSharedMaterial(Material* m);
    // This renderer's own copy, made from the shared material on first call (a default "Lit"
    // material when none is set).
    Material* material();
    bool hasOwnMaterial() const { return own_ != nullptr; }
    // Bumped whenever the own copy is made or dropped: an own copy made after another was
    // dropped may sit at the same address, and this tells a cache of the drawn look apart.
    unsigned ownMaterialChanges() const { return ownChanges_; }
    // What gets drawn: the own copy when there is one, else the shared material (may be null:
    // default lit look).
    const Material* renderMaterial() const { return own_ ? own_.get() : sharedMaterial.get(); }

    // The MeshSlot's mesh, or null.
    const Mesh* mesh() const;
    // The object's MeshSlot, or null; looked up again only after the world's components changed.
    const MeshSlot* meshSlot() const;

    // Asks the processor to start loading what drawing reads of this drawer (its object and
    // transform, mesh slot and material): the renderer visits hundreds of drawers spread over
    // the heap each frame and would otherwise wait for each of them in turn.
    void prefetchForDraw() const;

private:
    std::unique_ptr<Material> own_;
    unsigned ownChanges_ = 0;
    mutable MeshSlot* slot_ = nullptr;
    mutable unsigned long long slotVersion_ = 0;
};

} // namespace engine
