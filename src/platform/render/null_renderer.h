#pragma once
// The headless renderer: walks the same frame as the GL renderer and counts the draw calls it
// would make. Tests and benchmarks read the counts.
#include "platform/render/renderer.h"

namespace engine {

class NullRenderer : public Renderer {
public:
    explicit NullRenderer(int width = 1080, int height = 1920) : width_(width), height_(height) {}
    int width() const override { return width_; }
    int height() const override { return height_; }
    void resize(int w, int h) { width_ = w; height_ = h; }
    bool renderCubeMap(World& world, const Camera& camera, CubeMap& target) override;

protected:
    void drawFrame(World& world, const FrameDescription& frame, DrawStats& stats) override;

private:
    int width_, height_;
};

} // namespace engine
