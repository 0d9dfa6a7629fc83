#pragma once
// Scatters instances of one mesh over a rectangle from a fixed seed and draws them every frame
// in one instanced call, without scene objects.
#include <future>
#include <vector>

#include "platform/assets/asset.h"
#include "platform/core/component.h"
#include "platform/core/random.h"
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

    void onEnable() override;
    void onStart() override;
    void onUpdate() override;

    // Everything the blades depend on, compared bit for bit. All members are 4 bytes wide, so
    // there is no padding.
    struct Inputs {
        int seed = 0;
        float size[2] = {};
        float density = 0;
        float rotationMin[3] = {}, rotationMax[3] = {}, scaleMin[3] = {}, scaleMax[3] = {};
        float position[3] = {};
        bool operator==(const Inputs& o) const;
    };
    // The blades of a set of inputs and the shared generator's state after drawing them.
    struct Blades {
        Inputs inputs;
        std::vector<engine::Mat4> matrices;
        engine::RandomGenerator::State after{};
    };
    static Blades makeBlades(const Inputs& in);

private:
    Inputs inputs() const;
    // Blades made on a worker from the inputs seen when the renderer woke (native builds).
    std::future<Blades> ahead_;
};
