#pragma once
// Scatters instances of one mesh over a rectangle from a fixed seed and draws them every frame
// in one instanced call, without scene objects.
#include <vector>

#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/render/MeshSlot.h"
#include "platform/reflect/registry.h"
#include "platform/render/material.h"

class GrassRenderer : public engine::Component {
    ENGINE_REFLECT(GrassRenderer)
public:
    // The filter holding the blade mesh (an object of its own, usually without a renderer).
    engine::Ref<engine::MeshSlot> Mesh;
    engine::AssetRef<engine::Material> Material;
    int Seed = 1;
    engine::Vec2 Size{0, 0};
    float Density = 10;
    engine::Vec3 RotationMin{0, 0, 0};
    engine::Vec3 RotationMax{0, 0, 0};
    engine::Vec3 ScaleMin{1, 1, 1};
    engine::Vec3 ScaleMax{1, 1, 1};
    int Mask = 0;
    std::vector<engine::Mat4> matrices;

    void Generate();
    int InstanceCount() const { return static_cast<int>(matrices.size()); }

    void onStart() override;
    void onUpdate() override;
};
