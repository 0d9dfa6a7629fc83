/*
 * Queues instanced draws in push order, in two ways that share one list. Pushes that name a frame
 * first drop what another frame left, and reads must name that same frame. Pushes without one pile
 * up until the list is emptied, and clear() saves their matrix storage for later pushes. Meshes
 * and materials are held as bare pointers, so they must outlive their draws.
 */
#include "platform/render/instancing.h"

#include <algorithm>

namespace engine {

void InstanceQueue::push(unsigned long long frame, const Mesh* mesh, const void* material, const Mat4* matrices,
                         size_t count) {
    // Comes before the null check, so even a push that queues nothing drops another frame's draws.
    if (frame != frame_) {
        draws_.clear();
        frame_ = frame;
    }
    if (!mesh || !matrices || count == 0) return;
    for (size_t start = 0; start < count; start += kMaxInstancesPerDraw) {
        // 2500 matrices become draws of 1023, 1023 and 454.
        size_t n = std::min(kMaxInstancesPerDraw, count - start);
        InstancedDraw d;
        d.mesh = mesh;
        d.material = material;
        d.matrices.assign(matrices + start, matrices + start + n);
        draws_.push_back(std::move(d));
    }
}

const std::vector<InstancedDraw>& InstanceQueue::draws(unsigned long long frame) const {
    // Static, so the returned reference outlives the call.
    static const std::vector<InstancedDraw> none;
    return frame == frame_ ? draws_ : none;
}

std::vector<InstancedDraw> InstanceQueue::take(unsigned long long frame) {
    std::vector<InstancedDraw> out;
    if (frame == frame_) out.swap(draws_);
    // Drops draws of another frame; after the swap nothing is left to drop.
    draws_.clear();
    return out;
}

void InstanceQueue::push(const Mesh* mesh, const void* material, const std::vector<Mat4>& matrices) {
    InstancedDraw d;
    d.mesh = mesh;
    d.material = material;
    if (!spare_.empty()) {
        d.matrices = std::move(spare_.back());
        spare_.pop_back();
    }
    // Reuses the spare's capacity, allocating only when the list outgrows it.
    d.matrices.assign(matrices.begin(), matrices.end());
    draws_.push_back(std::move(d));
}

void InstanceQueue::push(const Mesh* mesh, const void* material, std::shared_ptr<const std::vector<Mat4>> matrices) {
    if (!matrices) return;
    InstancedDraw d;
    d.mesh = mesh;
    d.material = material;
    d.shared = std::move(matrices);
    draws_.push_back(std::move(d));
}

void InstanceQueue::clear() {
    for (InstancedDraw& d : draws_)
        if (d.matrices.capacity() > 0) {
            // Emptying keeps the capacity; draws with a shared list own none and are skipped.
            d.matrices.clear();
            spare_.push_back(std::move(d.matrices));
        }
    draws_.clear();
}

} // namespace engine
