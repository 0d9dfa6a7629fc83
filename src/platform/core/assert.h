#pragma once
// Programmer errors: a broken invariant or a call that breaks its contract (an empty Ref
// dereferenced, a method called with the wrong number of arguments). Checked in debug builds
// and tests, compiled out of release builds. Bad *data* is never asserted: it is reported as a
// Problem (core/result.h) and handled.
//
//   ENGINE_ASSERT(index < size_, "row index past the end");
//
// A failed assertion prints the condition, the message and the place to stderr and aborts.
// Define ZORAZ_ASSERTS=1 to keep the checks in an optimised build.

namespace engine::detail {
[[noreturn]] void assertFailed(const char* condition, const char* message, const char* file, int line) noexcept;
}

#if !defined(NDEBUG) || (defined(ZORAZ_ASSERTS) && ZORAZ_ASSERTS)
#define ENGINE_ASSERTS_ENABLED 1
#define ENGINE_ASSERT(cond, message) \
    ((cond) ? static_cast<void>(0) : ::engine::detail::assertFailed(#cond, message, __FILE__, __LINE__))
#else
#define ENGINE_ASSERTS_ENABLED 0
#define ENGINE_ASSERT(cond, message) static_cast<void>(0)
#endif
