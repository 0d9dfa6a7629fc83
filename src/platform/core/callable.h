#pragma once
// engine::Callable<R(A...)>: a copyable holder of any function object, like std::function but
// without its run-time type information. std::function names the type of every function object
// it holds (for target_type()), and the registry holds thousands of lambdas whose names run to
// hundreds of characters: more than a fifth of the web build's code file was those names. This
// one dispatches through a table of plain function pointers, so nothing names the held type.
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace engine {

template <typename Signature>
class Callable;

template <typename R, typename... Args>
class Callable<R(Args...)> {
public:
    Callable() = default;
    Callable(std::nullptr_t) {}

    template <typename F, typename D = std::decay_t<F>,
              typename = std::enable_if_t<!std::is_same_v<D, Callable> && std::is_invocable_r_v<R, D&, Args...>>>
    Callable(F&& f) {
        if constexpr (std::is_pointer_v<D> || std::is_member_pointer_v<D>)
            if (f == nullptr) return;  // an empty function pointer makes an empty callable
        object_ = new D(std::forward<F>(f));
        ops_ = &kOps<D>;
    }

    Callable(const Callable& o) : object_(o.ops_ ? o.ops_->copy(o.object_) : nullptr), ops_(o.ops_) {}
    Callable(Callable&& o) noexcept : object_(std::exchange(o.object_, nullptr)), ops_(std::exchange(o.ops_, nullptr)) {}
    ~Callable() { reset(); }

    Callable& operator=(Callable o) noexcept {
        swap(o);
        return *this;
    }
    Callable& operator=(std::nullptr_t) noexcept {
        reset();
        return *this;
    }

    explicit operator bool() const noexcept { return ops_ != nullptr; }
    friend bool operator==(const Callable& c, std::nullptr_t) noexcept { return !c; }

    // Calling an empty callable is a programmer error, as with std::function.
    R operator()(Args... args) const { return ops_->call(object_, std::forward<Args>(args)...); }

    void swap(Callable& o) noexcept {
        std::swap(object_, o.object_);
        std::swap(ops_, o.ops_);
    }

private:
    struct Ops {
        R (*call)(void*, Args&&...);
        void* (*copy)(const void*);
        void (*destroy)(void*);
    };

    template <typename D>
    static R callAs(void* p, Args&&... args) {
        if constexpr (std::is_void_v<R>)
            std::invoke(*static_cast<D*>(p), std::forward<Args>(args)...);
        else
            return std::invoke(*static_cast<D*>(p), std::forward<Args>(args)...);
    }
    template <typename D>
    static void* copyAs(const void* p) { return new D(*static_cast<const D*>(p)); }
    template <typename D>
    static void destroyAs(void* p) { delete static_cast<D*>(p); }
    template <typename D>
    static constexpr Ops kOps = {&callAs<D>, &copyAs<D>, &destroyAs<D>};

    void reset() noexcept {
        if (ops_) ops_->destroy(object_);
        object_ = nullptr;
        ops_ = nullptr;
    }

    void* object_ = nullptr;
    const Ops* ops_ = nullptr;
};

} // namespace engine
