#include "platform/core/services.h"

#include <atomic>

namespace engine {

namespace {
Services* g_current = nullptr;
std::atomic<size_t> g_nextSlot{0};
} // namespace

size_t Services::nextSlot() { return g_nextSlot++; }

Services::Services() : previous_(g_current) { g_current = this; }

Services::~Services() {
    // Reverse order of creation; state first used during this teardown goes last.
    while (!order_.empty()) {
        const size_t i = order_.back();
        order_.pop_back();
        std::shared_ptr<void> s = std::move(slots_[i]);
        s.reset();
    }
    slots_.clear();
    if (g_current == this) g_current = previous_;
}

Services& Services::current() {
    if (g_current) return *g_current;
    // Never destroyed: tools without an owner may still log from static destructors.
    static Services* fallback = [] {
        Services* s = new Services();
        g_current = nullptr;  // the default only serves while no owner is alive
        return s;
    }();
    return *fallback;
}

} // namespace engine
