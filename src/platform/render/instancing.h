#pragma once
// Instanced drawing: one mesh drawn with many transform matrices in one call. Components push
// their instances every frame; the renderer takes the frame's draws in its render slot. A
// draw holds at most kMaxInstancesPerDraw matrices (the most one call can take on the
// OpenGL ES 3-level renderer); longer lists are split into several draws.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/mesh.h"

namespace engine {

inline constexpr size_t kMaxInstancesPerDraw = 1023;

struct InstancedDraw {
    const Mesh* mesh = nullptr;
    const void* material = nullptr;
    std::vector<Mat4> matrices;  // the draw's own copy, unless `shared` is set
    // A list the pusher keeps from frame to frame and never changes once shared (it makes a
    // new one instead): the draw holds it until it is drawn, so nothing is copied.
    std::shared_ptr<const std::vector<Mat4>> shared;
    const std::vector<Mat4>& list() const { return shared ? *shared : matrices; }
};

class InstanceQueue {
public:
    // Each renderer owns one (Renderer::instanceQueue()); components push to their world's
    // renderer, so nothing queued in one world can reach another.

    // Queues `count` instances for `frame` (the world's frame count). Draws left from an
    // earlier frame are dropped first, so a frame without a renderer leaks nothing. A null
    // mesh or zero count queues nothing.
    void push(unsigned long long frame, const Mesh* mesh, const void* material, const Mat4* matrices, size_t count);
    void push(unsigned long long frame, const Mesh* mesh, const void* material, const std::vector<Mat4>& matrices) {
        push(frame, mesh, material, matrices.data(), matrices.size());
    }
    // This frame's draws, in push order (empty when the queue holds another frame's).
    const std::vector<InstancedDraw>& draws(unsigned long long frame) const;
    // Hands the frame's draws to the caller and empties the queue.
    std::vector<InstancedDraw> take(unsigned long long frame);
    void clear();
    // A queue owned by one renderer (not frame-keyed): whole draws, kept until clear().
    void push(InstancedDraw d) { draws_.push_back(std::move(d)); }
    // The same with the matrices copied into storage kept from earlier frames, so a component
    // that pushes the same instances every frame allocates nothing once the queue has run.
    void push(const Mesh* mesh, const void* material, const std::vector<Mat4>& matrices);
    // The same without a copy: the draw shares the pusher's list, which must not change in
    // place afterwards (grass pushes its thousand blades every frame and replaces the whole
    // list when it makes new ones). A null list queues nothing.
    void push(const Mesh* mesh, const void* material, std::shared_ptr<const std::vector<Mat4>> matrices);
    const std::vector<InstancedDraw>& all() const { return draws_; }

private:
    unsigned long long frame_ = 0;
    std::vector<InstancedDraw> draws_;
    std::vector<std::vector<Mat4>> spare_;  // matrix storage of cleared draws, for reuse
};

} // namespace engine
