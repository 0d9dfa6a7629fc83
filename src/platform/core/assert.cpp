/*
 * Reports a failed check on stderr, flushing before the abort because abort need not write out
 * buffered output.
 */
#include "platform/core/assert.h"

#include <cstdio>
#include <cstdlib>

namespace engine::detail {

void assertFailed(const char* condition, const char* message, const char* file, int line) noexcept {
    std::fprintf(stderr, "%s:%d: assertion failed: %s (%s)\n", file, line, condition, message);
    std::fflush(stderr);
    std::abort();
}

} // namespace engine::detail
