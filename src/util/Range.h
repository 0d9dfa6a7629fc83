/*
 * Holds two float bounds to test against, clamp to and draw from. The in-place clamp goes through
 * the by-value one, so both give the same result.
 */
#pragma once
// A float range [min, max]; Random() may return either end.
#include "platform/reflect/registry.h"
#include "util/IClampable.h"
#include "util/IRange.h"

namespace Utils {

class Range : public IRange<float>, public IClampable<float> {
    ENGINE_REFLECT(Range)
public:
    float min = 0;
    float max = 0;

    Range() = default;
    Range(float min_, float max_) : min(min_), max(max_) {}
    bool operator==(const Range& o) const { return min == o.min && max == o.max; }

    // A NaN fails these comparisons and is out of range, yet ClampValue returns it unchanged.
    bool IsInRange(float value) const override { return min <= value && value <= max; }
    float Random() const override;
    float ClampValue(float value) const override { return value < min ? min : (value > max ? max : value); }
    void ClampValue(float* value) const override { *value = ClampValue(*value); }
};

} // namespace Utils
