#pragma once
// Multicast events. Handlers run in subscription order. Removing compares the target object
// and the function. A raise works on the list as it stood when the raise began, so a handler
// may remove itself or another one while the event is being raised; the change applies from
// the next raise. Handlers whose target has been destroyed are skipped and dropped.
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include "platform/core/lifetime.h"

namespace engine {

// Identifies a handler's function: a member function pointer's bytes, or a free function's address.
struct HandlerKey {
    std::array<unsigned char, 16> bytes{};
    bool operator==(const HandlerKey&) const = default;

    template <typename F>
    static HandlerKey of(F f) {
        static_assert(sizeof(F) <= 16, "function pointer too large for a handler key");
        HandlerKey k;
        std::memcpy(k.bytes.data(), &f, sizeof(F));
        return k;
    }
};

template <typename... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    Event() = default;
    // A copy has the same handlers but a life of its own.
    Event(const Event& other) : list_(other.list_) {}
    Event& operator=(const Event& other) {
        list_ = other.list_;
        return *this;
    }

    // Read "gone" once this event is destroyed: lets a subscription outlive the event's owner.
    std::weak_ptr<void> lifeToken() const {
        if (!life_) life_ = std::make_shared<char>(0);
        return life_;
    }

    // Subscribe a member function of `target`.
    template <typename T>
    void add(T* target, void (T::*method)(Args...)) {
        addEntry(target, HandlerKey::of(method), [target, method](Args... a) { (target->*method)(a...); },
                 lifeOf(target), goneCheck<T>());
    }
    template <typename T>
    void remove(T* target, void (T::*method)(Args...)) {
        removeEntry(target, HandlerKey::of(method));
    }

    // Subscribe a plain callable identified by (target, key): use the same pair to remove it.
    void add(const void* target, HandlerKey key, Fn fn) { addEntry(target, key, std::move(fn), {}, nullptr); }
    void remove(const void* target, HandlerKey key) { removeEntry(target, key); }

    // Subscribe a callable that lives as long as `owner` (owner may be null: lives for ever).
    template <typename Owner>
    void addFor(Owner* owner, HandlerKey key, Fn fn) {
        addEntry(owner, key, std::move(fn), lifeOf(owner), goneCheck<Owner>());
    }

    void raise(Args... args) {
        std::shared_ptr<const List> snapshot = list_;
        if (!snapshot) return;
        bool sawDead = false;
        for (const Entry& e : *snapshot) {
            if (e.watched && e.life.expired()) {
                sawDead = true;
                continue;
            }
            // A target whose destroy was requested this frame counts as gone already.
            if (e.gone && e.gone(e.target)) continue;
            e.fn(args...);
        }
        if (sawDead) pruneDead();
    }

    size_t count() const { return list_ ? list_->size() : 0; }
    bool empty() const { return count() == 0; }
    void clear() { list_.reset(); }

private:
    struct Entry {
        const void* target;
        HandlerKey key;
        Fn fn;
        std::weak_ptr<void> life;
        bool watched;
        bool (*gone)(const void*) = nullptr;
    };
    using List = std::vector<Entry>;

    template <typename T>
    static bool (*goneCheck())(const void*) {
        if constexpr (requires(const T& t) { t.isDestroyed(); })
            return [](const void* p) { return static_cast<const T*>(p)->isDestroyed(); };
        else
            return nullptr;
    }

    template <typename T>
    static std::weak_ptr<void> lifeOf(T* target) {
        if constexpr (std::is_base_of_v<Lifetime, T>) {
            if (target) return static_cast<const Lifetime*>(target)->lifeToken();
        }
        return {};
    }

    // Copy on write: a raise in progress keeps its own snapshot.
    List& writable() {
        if (!list_) list_ = std::make_shared<List>();
        else if (list_.use_count() > 1) list_ = std::make_shared<List>(*list_);
        return *list_;
    }
    void addEntry(const void* target, HandlerKey key, Fn fn, std::weak_ptr<void> life, bool (*gone)(const void*)) {
        bool watched = !life.expired();
        writable().push_back(Entry{target, key, std::move(fn), std::move(life), watched, gone});
    }
    void removeEntry(const void* target, HandlerKey key) {
        if (!list_) return;
        // Remove the last matching subscription, as multicast delegates do.
        for (size_t i = list_->size(); i-- > 0;) {
            const Entry& e = (*list_)[i];
            if (e.target == target && e.key == key) {
                List& l = writable();
                l.erase(l.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
        }
    }
    void pruneDead() {
        List& l = writable();
        std::erase_if(l, [](const Entry& e) { return e.watched && e.life.expired(); });
    }

    std::shared_ptr<List> list_;
    mutable std::shared_ptr<char> life_;  // made on the first lifeToken()
};

} // namespace engine
