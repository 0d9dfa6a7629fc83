#pragma once
// Helpers on lists (std::vector): stepping, picking at random, shuffling, weighted picks.
// Random numbers come from the shared generator, so a seeded run picks the same elements.
// Operations that pick from a list must not be given an empty one.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "platform/core/random.h"

namespace Utils {

class ListEx {
public:
    // The element after `element`, wrapping from the last to the first; the first element when
    // `element` is not in the list.
    template <typename T>
    static T GetNextInLoop(const std::vector<T>& list, const T& element) {
        auto it = std::find(list.begin(), list.end(), element);
        if (it == list.end()) return list.front();
        ++it;
        return it == list.end() ? list.front() : *it;
    }

    // The element after `element`, or T{} after the last; the first when not in the list.
    template <typename T>
    static T GetNext(const std::vector<T>& list, const T& element) {
        auto it = std::find(list.begin(), list.end(), element);
        if (it == list.end()) return list.front();
        ++it;
        return it == list.end() ? T{} : *it;
    }

    // For each position i but the last, swaps with a random position in [i, count).
    template <typename T>
    static void Shuffle(std::vector<T>& list) {
        int n = static_cast<int>(list.size());
        for (int i = 0; i + 1 < n; ++i) {
            int j = engine::Random::range(i, n);
            using std::swap;
            swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
        }
    }

    // The element at a random position in [minIndex mod count, count). A negative minIndex
    // wraps to a valid position instead of reaching outside the list.
    template <typename T>
    static T RandomElement(const std::vector<T>& list, int minIndex = 0) {
        int n = static_cast<int>(list.size());
        int lo = ((minIndex % n) + n) % n;
        return list[static_cast<size_t>(engine::Random::range(lo, n))];
    }

    // A random element among those not contained in `except`.
    template <typename T>
    static T RandomElement(const std::vector<T>& list, const std::vector<T>& except) {
        std::vector<const T*> candidates;
        for (const T& e : list)
            if (std::find(except.begin(), except.end(), e) == except.end()) candidates.push_back(&e);
        return *candidates[static_cast<size_t>(engine::Random::range(0, static_cast<int>(candidates.size())))];
    }

    // Index drawn with probability proportional to its weight; weights that are zero,
    // negative or NaN never win, an infinite weight wins at once. -1 when nothing can win.
    static int GetRandomWeightedIndex(const std::vector<float>* weights);
    static int GetRandomWeightedIndex(const std::vector<float>& weights) { return GetRandomWeightedIndex(&weights); }
};

} // namespace Utils
