#pragma once
// Runs the delayed routines of a world's components: starts them (the first step at once),
// resumes them in the frame slot they wait for, ends nested routines with the routine that
// awaits them, and drops them with their owner. The world owns one and calls resume() from its
// frame loop; components reach it through Component::startRoutine.
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/time.h"

namespace engine {

class Component;
using RoutineId = unsigned long long;

class RoutineScheduler {
public:
    // Reads frame numbers and game time from `time`, which must outlive the scheduler.
    explicit RoutineScheduler(const Time& time);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // The owner must be alive and active; the caller checks that.
    RoutineId start(Component& owner, Routine routine);
    // Resumes the routines whose wait of this kind is over (NextFrame also covers Seconds).
    void resume(WaitKind kind);
    void stop(RoutineId id);
    void stopAllOf(const Component& owner);
    // Top-level routines that have not ended.
    size_t runningCount() const;
    // Destroys every routine frame without resuming it.
    void clear();

private:
    struct Task;
    void resumeTask(Task& t);
    void finishTask(Task& t);

    const Time* time_;
    std::vector<std::unique_ptr<Task>> tasks_;
    RoutineId nextId_ = 1;
    bool inEndOfFrame_ = false;
};

} // namespace engine
