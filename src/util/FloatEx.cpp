#include "util/FloatEx.h"

#include <cmath>

namespace Utils {

float FloatEx::RoundTo(float f, float to) {
    // nearbyint rounds in the current mode, which is round-half-to-even unless someone
    // changed it; the game never does.
    return std::nearbyint(f / to) * to;
}

float FloatEx::Remap(float value, float from1, float to1, float from2, float to2, bool clamp) {
    float r = (value - from1) / (to1 - from1) * (to2 - from2) + from2;
    if (clamp) {
        if (r < from2) r = from2;
        else if (r > to2) r = to2;
    }
    return r;
}

float FloatEx::Remap01(float value, float from1, float to1) {
    float r = (value - from1) / (to1 - from1);
    if (r < 0) return 0;
    if (r > 1) return 1;
    return r;
}

bool FloatEx::Approx(float x, float y, float epsilon) {
    if (x == y) return true;
    float tol = (std::fabs(x) + std::fabs(y) + 10.0f) * epsilon;
    float d = x - y;
    return -tol < d && d < tol;
}

} // namespace Utils
