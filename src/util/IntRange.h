/*
 * Joins the test, the clamp and the draw over one pair of public bounds. Nothing orders the
 * bounds, so whoever sets them keeps min <= max.
 */
#pragma once
// An integer range: IsInRange and ClampValue include max, Random() never returns it.
#include <cstdint>

#include "platform/reflect/registry.h"
#include "util/IClampable.h"
#include "util/IRange.h"

namespace Utils {

class IntRange : public IRange<int32_t>, public IClampable<int32_t> {
    ENGINE_REFLECT(IntRange)
public:
    int32_t min = 0;
    int32_t max = 0;

    IntRange() = default;
    IntRange(int32_t min_, int32_t max_) : min(min_), max(max_) {}
    bool operator==(const IntRange& o) const { return min == o.min && max == o.max; }

    bool IsInRange(int32_t value) const override { return min <= value && value <= max; }
    int32_t Random() const override;
    // min is compared first: with min 5 and max 2, the value 3 gives 5 and the value 7 gives 2.
    int32_t ClampValue(int32_t value) const override { return value < min ? min : (value > max ? max : value); }
    void ClampValue(int32_t* value) const override { *value = ClampValue(*value); }
};

} // namespace Utils
