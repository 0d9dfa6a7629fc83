#pragma once
// Instanced drawing: one mesh drawn with many matrices. Game code pushes draws during the
// frame; the renderer draws them (in chunks of at most kMaxInstancesPerDraw) and clears the
// queue after rendering.
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mesh.h"

namespace engine {

constexpr int kMaxInstancesPerDraw = 1023;

struct InstancedDraw {
    const Mesh* mesh = nullptr;
    const void* material = nullptr;  // an engine::Material (null: default lit look)
    std::vector<Mat4> matrices;
};

class InstanceQueue {
public:
    std::vector<InstancedDraw> draws;
    void push(InstancedDraw d) { draws.push_back(std::move(d)); }
    void clear() { draws.clear(); }
};

} // namespace engine
