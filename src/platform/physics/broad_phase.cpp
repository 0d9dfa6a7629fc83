#include "platform/physics/broad_phase.h"

#include <algorithm>

namespace engine::physics {

namespace {

// By value, ties by index: one total order, so any sorting gives the same result.
bool before(float ax, int ai, float bx, int bi) { return ax != bx ? ax < bx : ai < bi; }

// Insertion sort: from one step to the next the bounds barely move, so the order kept from
// the step before is nearly right and this touches each key about once.
template <typename T, typename Less>
void settle(std::vector<T>& v, Less less) {
    for (size_t i = 1; i < v.size(); ++i) {
        if (!less(v[i], v[i - 1])) continue;
        T k = v[i];
        size_t j = i;
        for (; j > 0 && less(k, v[j - 1]); --j) v[j] = v[j - 1];
        v[j] = k;
    }
}

} // namespace

void BroadPhase::order(std::vector<Key>& keys, const std::vector<SweepBox>& boxes, int axis, int& keptAxis) {
    auto less = [](const Key& x, const Key& y) { return before(x.x, x.index, y.x, y.index); };
    const size_t n = boxes.size();
    // Also when boxes were added (a body spawned; new colliders usually come last): the new
    // ones join at the end and settle into place. Settling sorts fully from any start, so a
    // box put in between, which shifts the indices after it, costs time, not correctness.
    if (keys.size() <= n && keptAxis == axis) {
        const size_t had = keys.size();
        for (Key& k : keys) k.x = boxes[k.index].lo[axis];
        keys.resize(n);
        for (size_t i = had; i < n; ++i) keys[i] = {boxes[i].lo[axis], static_cast<int>(i)};
        settle(keys, less);
        return;
    }
    keys.resize(n);
    for (size_t i = 0; i < n; ++i) keys[i] = {boxes[i].lo[axis], static_cast<int>(i)};
    std::sort(keys.begin(), keys.end(), less);
    keptAxis = axis;
}

const std::vector<std::pair<int, int>>& BroadPhase::findPairs(const std::vector<SweepBox>& boxes, float margin, int axis) {
    const size_t n = boxes.size();
    if (axis < 0 || axis > 2) {
        Vec3 spreadLo(0), spreadHi(0);
        bool any = false;
        for (const SweepBox& b : boxes) {
            if (b.empty) continue;
            spreadLo = any ? glm::min(spreadLo, b.lo) : b.lo;
            spreadHi = any ? glm::max(spreadHi, b.lo) : b.lo;
            any = true;
        }
        const Vec3 spread = spreadHi - spreadLo;
        axis = spread.z > spread.x && spread.z >= spread.y ? 2 : spread.y > spread.x ? 1 : 0;
    }
    order(xKeys_, boxes, 0, xKeysAxis_);
    xRank_.resize(n);
    for (size_t i = 0; i < n; ++i) xRank_[xKeys_[i].index] = static_cast<int>(i);
    const std::vector<Key>* sweepKeys = &xKeys_;
    if (axis != 0) {
        order(axisKeys_, boxes, axis, axisKeysAxis_);
        sweepKeys = &axisKeys_;
    }
    items_.clear();
    for (const Key& k : *sweepKeys) {
        const SweepBox& b = boxes[k.index];
        if (!b.empty) items_.push_back({b.lo, b.hi, k.index, xRank_[k.index], b.layerBit, b.layerMask, b.body});
    }

    ranked_.clear();
    const size_t m = items_.size();
    for (size_t oi = 0; oi < m; ++oi) {
        const Item& P = items_[oi];
        const float reach = P.hi[axis] + margin;
        for (size_t oj = oi + 1; oj < m; ++oj) {
            const Item& Q = items_[oj];
            if (Q.lo[axis] > reach) break;
            // The y and z tests read the same either way round.
            if (Q.lo.y > P.hi.y + margin || P.lo.y > Q.hi.y + margin) continue;
            if (Q.lo.z > P.hi.z + margin || P.lo.z > Q.hi.z + margin) continue;
            // A: the one earlier along x.
            const bool pFirst = P.xRank < Q.xRank;
            const Item& A = pFirst ? P : Q;
            const Item& B = pFirst ? Q : P;
            if (B.lo.x > A.hi.x + margin) continue;
            if (A.body && A.body == B.body) continue;
            if ((A.layerMask & B.layerBit) == 0 || (B.layerMask & A.layerBit) == 0) continue;
            ranked_.push_back({A.xRank, B.xRank, A.index, B.index});
        }
    }
    // Swept along x they come out in order already; otherwise two stable counting passes,
    // by the second rank and then by the first (a pair's ranks are below n).
    if (axis != 0) {
        auto pass = [&](const std::vector<RankedPair>& from, std::vector<RankedPair>& to, int RankedPair::*rank) {
            starts_.assign(n + 1, 0);
            for (const RankedPair& r : from) ++starts_[r.*rank + 1];
            for (size_t i = 1; i <= n; ++i) starts_[i] += starts_[i - 1];
            to.resize(from.size());
            for (const RankedPair& r : from) to[starts_[r.*rank]++] = r;
        };
        pass(ranked_, byRank_, &RankedPair::rankB);
        pass(byRank_, ranked_, &RankedPair::rankA);
    }
    pairs_.clear();
    for (const RankedPair& r : ranked_) pairs_.emplace_back(r.a, r.b);
    return pairs_;
}

} // namespace engine::physics
