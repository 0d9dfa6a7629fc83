#pragma once
// Helpers on 32-bit floats: ranges, rounding, remapping and approximate equality.
#include <limits>

namespace Utils {

class FloatEx {
public:
    static bool InRange(float numberToCheck, float bottom, float top) {
        return bottom <= numberToCheck && numberToCheck <= top;
    }
    // f / to rounded half to even, times to: RoundTo(7.5, 5) = 10, RoundTo(12.5, 5) = 10.
    static float RoundTo(float f, float to = 1);
    // Maps value from [from1, to1] onto [from2, to2]; with clamp the result is kept between
    // from2 (checked first) and to2.
    static float Remap(float value, float from1, float to1, float from2, float to2, bool clamp = false);
    // (value - from1) / (to1 - from1), clamped to [0, 1].
    static float Remap01(float value, float from1, float to1);
    // Equal, or within (|x| + |y| + 10) * epsilon of each other. The default epsilon (the
    // smallest positive float) makes this nearly an equality test.
    static bool Approx(float x, float y, float epsilon = std::numeric_limits<float>::denorm_min());
};

} // namespace Utils
