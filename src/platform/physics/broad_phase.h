#pragma once
// The physics step's broad phase: which pairs of world bounds come close enough to be tested.
//
// Pairs come out in one fixed order, whatever the search does: by the rank of their members in
// an order along x (by lower bound, ties by place in the list), the one of lower rank first.
// Contacts are solved in that order, so it decides the results to the last bit. The search
// sweeps along the axis over which the boxes spread furthest (along a track nearly everything
// overlaps in x, which made an x sweep test most pairs), then sorts the pairs it found.
#include <utility>
#include <vector>

#include "platform/core/math.h"

namespace engine::physics {

struct SweepBox {
    Vec3 lo{0}, hi{0};
    int layerBit = 1, layerMask = -1;  // see Collider::meets
    const void* body = nullptr;        // boxes of one body never pair (null: none)
    bool empty = false;                // meets nothing
};

class BroadPhase {
public:
    // Pairs (indices into `boxes`) whose bounds, grown by `margin`, overlap on every axis, whose
    // layers meet and that are not parts of one body. `axis` 0..2 forces the sweep axis (for
    // tests); -1 picks it.
    const std::vector<std::pair<int, int>>& findPairs(const std::vector<SweepBox>& boxes, float margin, int axis = -1);

private:
    struct Key {
        float x;
        int index;
    };
    struct Item {
        Vec3 lo, hi;
        int index;
        int xRank;
        int layerBit, layerMask;
        const void* body;
    };
    struct RankedPair {
        int rankA, rankB;
        int a, b;
    };
    // Sorts `keys` (all boxes) by lower bound along `axis`, ties by index, starting from the
    // order kept from the last call when it was for as many boxes or fewer along the same axis.
    static void order(std::vector<Key>& keys, const std::vector<SweepBox>& boxes, int axis, int& keptAxis);

    std::vector<Key> xKeys_, axisKeys_;  // kept between calls
    int xKeysAxis_ = -1, axisKeysAxis_ = -1;
    std::vector<int> xRank_;
    std::vector<int> starts_;
    std::vector<RankedPair> byRank_;
    std::vector<Item> items_;
    std::vector<RankedPair> ranked_;
    std::vector<std::pair<int, int>> pairs_;
};

} // namespace engine::physics
