#include "util/ListEx.h"

#include <cmath>

namespace Utils {

int ListEx::GetRandomWeightedIndex(const std::vector<float>* weights) {
    if (!weights || weights->empty()) return -1;
    const std::vector<float>& w = *weights;
    float sum = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        if (std::isnan(w[i]) || w[i] < 0) continue;
        if (std::isinf(w[i])) return static_cast<int>(i);
        sum += w[i];
    }
    float r = engine::Random::value();
    float total = 0;
    int last = -1;
    for (size_t i = 0; i < w.size(); ++i) {
        if (std::isnan(w[i]) || w[i] <= 0) continue;
        total += w[i] / sum;
        last = static_cast<int>(i);
        if (r <= total) return last;
    }
    // The running total can end a hair below 1 through rounding while r is exactly 1: the
    // draw then belongs to the last weight that could win, not to "nothing".
    return last;
}

} // namespace Utils
