/*
 * Collects a reset callback from each singleton type on first use and runs them all on request.
 */
#include "flow/Singleton.h"

namespace Kernel {
namespace {
std::vector<std::function<void()>>& resets() {
    static std::vector<std::function<void()>> r;
    return r;
}
std::mutex& resetsLock() {
    static std::mutex m;
    return m;
}
} // namespace

void addSingletonReset(std::function<void()> reset) {
    std::lock_guard<std::mutex> guard(resetsLock());
    resets().push_back(std::move(reset));
}

void resetSingletons() {
    std::vector<std::function<void()>> copy;
    {
        std::lock_guard<std::mutex> guard(resetsLock());
        // Copied so the callbacks run unlocked: each takes its type's lock, and Instance can
        // register while holding that lock, so the opposite order could deadlock.
        copy = resets();
    }
    for (auto& r : copy) r();
}

} // namespace Kernel
