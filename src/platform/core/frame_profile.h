#pragma once
// Time spent in the engine's big modules during frames, so a benchmark can split a whole frame
// into its parts. Off by default: a scope then costs one lookup and a branch, and nothing the
// game sees depends on it.
#include <chrono>

#include "platform/core/services.h"

namespace engine {

struct FrameProfile {
    // Gameplay is not listed: it is the frame minus these.
    enum Module { Deformation, Physics, Ui, RenderCollection, ModuleCount };
    bool enabled = false;
    double seconds[ModuleCount] = {};

    void reset() {
        for (double& s : seconds) s = 0;
    }
};

// Adds the time from construction to destruction to one module, when profiling is on.
class ProfileScope {
public:
    explicit ProfileScope(FrameProfile::Module m) {
        FrameProfile& p = Services::current().get<FrameProfile>();
        if (!p.enabled) return;
        profile_ = &p;
        module_ = m;
        start_ = Clock::now();
    }
    ~ProfileScope() {
        if (profile_) profile_->seconds[module_] += std::chrono::duration<double>(Clock::now() - start_).count();
    }
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

private:
    using Clock = std::chrono::steady_clock;
    FrameProfile* profile_ = nullptr;
    FrameProfile::Module module_ = FrameProfile::Deformation;
    Clock::time_point start_;
};

} // namespace engine
