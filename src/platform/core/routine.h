#pragma once
// Delayed routines: coroutines owned by a component. The first step runs at once when the
// routine is started; between steps it waits for the next frame, the end of the frame, a number
// of seconds of game time, a background operation, or another routine. A routine ends when its
// component's object is deactivated or destroyed.
//
//   engine::Routine Blink::flash() {
//       co_await engine::WaitSeconds{0.5};
//       co_await engine::NextFrame{};
//   }
//   startRoutine(flash());
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "platform/core/coro.h"

namespace engine {

// A background operation (scene load, unload, ...) that completes on a later frame.
class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
public:
    bool isDone() const { return done_; }
    float progress() const { return done_ ? 1.0f : progress_; }
    // Called by the engine when the work is finished. Waiting routines resume in the frame
    // order's slot for finished background operations.
    void complete() { done_ = true; if (onComplete_) { auto f = std::move(onComplete_); f(); } }
    void setProgress(float p) { progress_ = p; }
    void onComplete(std::function<void()> f) { if (done_) f(); else onComplete_ = std::move(f); }

private:
    bool done_ = false;
    float progress_ = 0;
    std::function<void()> onComplete_;
};
using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

enum class WaitKind { None, NextFrame, EndOfFrame, Seconds, Operation, Routine };

class Routine {
public:
    struct promise_type {
        WaitKind wait = WaitKind::None;
        double seconds = 0;
        AsyncOperationPtr operation;
        coro::coroutine_handle<promise_type> child;  // a nested routine being awaited
        std::exception_ptr error;

        Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
        coro::suspend_always initial_suspend() noexcept { return {}; }
        coro::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
    };
    using Handle = coro::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) { reset(); h_ = std::exchange(o.h_, {}); }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    // Hands the coroutine over to the scheduler.
    Handle release() { return std::exchange(h_, {}); }

    // Awaiting a routine from another routine runs it as a nested step; the outer routine
    // resumes when the inner one has finished.
    bool await_ready() const noexcept { return false; }
    void await_suspend(Handle outer) noexcept {
        outer.promise().wait = WaitKind::Routine;
        outer.promise().child = release();
    }
    void await_resume() const noexcept {}

private:
    void reset() { if (h_) { h_.destroy(); h_ = {}; } }
    Handle h_;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = WaitKind::NextFrame; }
    void await_resume() const noexcept {}
};
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = WaitKind::EndOfFrame; }
    void await_resume() const noexcept {}
};
struct WaitSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::Seconds;
        h.promise().seconds = seconds;
    }
    void await_resume() const noexcept {}
};
// Awaiters hold plain pointers only: g++ 12 can destroy a co_await temporary twice, which
// is harmless for trivially destructible awaiters and fatal for ones owning a shared pointer.
struct WaitOperation {
    AsyncOperation* operation;
    explicit WaitOperation(const AsyncOperationPtr& op) : operation(op.get()) {}
    bool await_ready() const noexcept { return !operation || operation->isDone(); }
    void await_suspend(Routine::Handle h) const noexcept {
        h.promise().wait = WaitKind::Operation;
        h.promise().operation = operation->shared_from_this();
    }
    void await_resume() const noexcept {}
};

} // namespace engine
