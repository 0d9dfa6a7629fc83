#pragma once
// Scatters instances of one mesh over a rectangle from a fixed seed and draws them every frame
// in one instanced call, without scene objects. What the draws give for a set of settings is
// kept for the run, so the same grass in a later level only moves its blades to where it stands,
// and a level read ahead has its new grass drawn on the reading thread before it starts.
#include <cstddef>
#include <memory>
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

    void Generate();
    int InstanceCount() const { return static_cast<int>(matrices_->size()); }
    // Each blade's matrix, as last made by Generate().
    const std::vector<engine::Mat4>& Matrices() const { return *matrices_; }

    // Has scenes read ahead draw their grass's blades on the reading thread (once per run,
    // after the type is registered).
    static void DrawBladesAhead();
    // How many grass settings the run keeps blades for.
    static size_t KeptSettingsCount();

    void onStart() override;
    void onUpdate() override;

private:
    // Shared with the renderer's queue every frame instead of copied; Generate() makes a new
    // list, so a list already queued stays as it was until it is drawn.
    std::shared_ptr<const std::vector<engine::Mat4>> matrices_ = std::make_shared<const std::vector<engine::Mat4>>();
};
