#pragma once
// A component's handlers on other objects' events, kept as one member that undoes them:
//
//   engine::Subscriptions following_;
//   void onEnable() override { following_.add(GameModel->StateChangedEvent, this, &View::StateChanged); }
//   void onDisable() override { following_.clear(); }
//
// clear() removes every handler added since the last clear, and the destructor does the same,
// so a screen destroyed without its onDisable (a world torn down whole) leaves nothing behind.
// An event that has itself been destroyed by then is skipped: its handlers went with it.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/event.h"

namespace engine {

class Subscriptions {
public:
    Subscriptions() = default;
    Subscriptions(const Subscriptions&) = delete;
    Subscriptions& operator=(const Subscriptions&) = delete;
    ~Subscriptions() { clear(); }

    // Subscribes target's method to event, once: adding the same handler to the same event
    // again before a clear() does nothing.
    template <typename T, typename... Args>
    void add(Event<Args...>& event, T* target, void (T::*method)(Args...)) {
        const HandlerKey key = HandlerKey::of(method);
        for (const Entry& e : entries_)
            if (e.event == &event && e.target == target && e.key == key) return;
        event.add(target, method);
        entries_.push_back(Entry{&event, target, key, event.lifeToken(),
                                 [&event, target, method] { event.remove(target, method); }});
    }

    void clear() {
        std::vector<Entry> entries = std::move(entries_);
        entries_.clear();
        for (Entry& e : entries)
            if (!e.eventLife.expired()) e.remove();
    }

    bool empty() const { return entries_.empty(); }

private:
    struct Entry {
        const void* event;
        const void* target;
        HandlerKey key;
        std::weak_ptr<void> eventLife;
        std::function<void()> remove;
    };
    std::vector<Entry> entries_;
};

} // namespace engine
