/*
 * Fills the frame's DrawStats from the sizes of its collected lists without drawing. A cube map
 * bake just bumps two counters, and Renderer::render moves the pending one into the next frame's
 * stats.
 */
#include "platform/render/null_renderer.h"

#include "platform/render/Camera.h"
#include "platform/render/cube_map.h"

namespace engine {

void NullRenderer::drawFrame(World&, const FrameDescription& frame, DrawStats& stats) {
    stats.sky = frame.sky ? 1 : 0;
    stats.meshes = static_cast<int>(frame.opaque.size() + frame.transparent.size());
    stats.meshObjects = static_cast<int>(frame.instances.size());
    for (const InstancedChunk& c : frame.instanced) {
        // Chunks that continue the previous mesh and material add instances but no draw.
        if (!c.continues) ++stats.instanced;
        stats.instances += static_cast<int>(c.count);
    }
    stats.particles = static_cast<int>(frame.particles.size());
    stats.uiBatches = static_cast<int>(frame.uiBatches.size());
}

bool NullRenderer::renderCubeMap(World&, const Camera&, CubeMap& target) {
    ++target.bakeCount;
    ++pendingCubeBakes_;
    return true;
}

} // namespace engine
