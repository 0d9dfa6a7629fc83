/*
 * Draws the random values of both range types from the engine's generator and registers their
 * fields and methods for reflection.
 */
#include "util/Range.h"

#include "platform/core/random.h"
#include "util/IntRange.h"

namespace Utils {

float Range::Random() const { return engine::Random::range(min, max); }
// The integer arguments select a different overload than in Range::Random: this one leaves max
// out.
int32_t IntRange::Random() const { return engine::Random::range(min, max); }

void Range::reflect(engine::TypeBuilder<Range>& t) {
    t.fullName("Utils.Range");
    t.field("min", &Range::min);
    t.field("max", &Range::max);
    t.method("IsInRange", &Range::IsInRange);
    t.method("Random", &Range::Random);
    // ClampValue is overloaded, so the cast has to name the by-value version.
    t.method("ClampValue", static_cast<float (Range::*)(float) const>(&Range::ClampValue));
}

void IntRange::reflect(engine::TypeBuilder<IntRange>& t) {
    t.fullName("Utils.IntRange");
    t.field("min", &IntRange::min);
    t.field("max", &IntRange::max);
    t.method("IsInRange", &IntRange::IsInRange);
    t.method("Random", &IntRange::Random);
    t.method("ClampValue", static_cast<int32_t (IntRange::*)(int32_t) const>(&IntRange::ClampValue));
}

} // namespace Utils
