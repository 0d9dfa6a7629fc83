#pragma once
// The one owner of engine state. What would otherwise be process-wide (the current world, the
// type registry, the ad network, the analytics service, the render globals, the storage,
// trace and log settings, the asset and template caches, the shared random generator, the
// game's own per-run state) lives in the Services object of the run. The runner creates one
// at boot and destroys it at exit; the test main creates a fresh one around every test, so
// nothing a test leaves behind reaches the next one.
//
//   engine::Services services;             // becomes current; the previous one comes back at
//   auto& ads = engine::AdNetwork::shared(); // its end (stack order)
//
// Each module keeps its state in a plain struct and reaches it with
// `Services::current().get<State>()`: created on first use, destroyed with its owner in the
// reverse order of creation. When no Services object is alive, a process-wide default one
// serves (tools and simple programs need not create one).
#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class World;

class Services {
public:
    Services();
    ~Services();
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    // The innermost live Services object, else the process default.
    static Services& current();

    // This object's state of type T (default-constructed on first use).
    template <typename T>
    T& get() {
        const size_t i = slotIndex<T>();
        if (i >= slots_.size()) slots_.resize(i + 1);
        if (!slots_[i]) {
            slots_[i] = std::shared_ptr<void>(new T(), [](void* p) { delete static_cast<T*>(p); });
            order_.push_back(i);
        }
        return *static_cast<T*>(slots_[i].get());
    }
    // Null when T was never used here.
    template <typename T>
    T* find() const {
        const size_t i = slotIndex<T>();
        return i < slots_.size() ? static_cast<T*>(slots_[i].get()) : nullptr;
    }

    // The world being run. Set by the world's owner (the runner, a test fixture); a world
    // constructed while none is current becomes current, and a world clears it only when it
    // is the current one.
    World* world() const { return world_; }
    void setWorld(World* w) { world_ = w; }

private:
    static size_t nextSlot();
    template <typename T>
    static size_t slotIndex() {
        static const size_t index = nextSlot();
        return index;
    }

    std::vector<std::shared_ptr<void>> slots_;
    std::vector<size_t> order_;  // creation order, for teardown in reverse
    World* world_ = nullptr;
    Services* previous_ = nullptr;
};

} // namespace engine
