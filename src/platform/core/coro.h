#pragma once
// The one place that knows where the coroutine support lives: the web toolchain's library
// still has it under <experimental/coroutine>, everything else has <coroutine>.
#if __has_include(<coroutine>) && !defined(ZORAZ_EXPERIMENTAL_COROUTINES)
#include <coroutine>
namespace engine::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace engine::coro
#else
#include <experimental/coroutine>
namespace engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace engine::coro
#endif
