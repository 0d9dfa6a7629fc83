#include "platform/core/routine_scheduler.h"

#include <algorithm>

#include "platform/core/component.h"
#include "platform/core/log.h"

namespace engine {

namespace {
// Same shape as the world's hook errors: the type, then "routine" as the hook name.
void logRoutineError(Component& owner, const char* what) {
    logf(LogLevel::Error, "exception in ", owner.typeName(), ".", "routine", ": ", what);
}
} // namespace

struct RoutineScheduler::Task {
    RoutineId id;
    Component* owner;
    std::weak_ptr<void> ownerLife;
    Routine::Handle handle;
    Task* parent = nullptr;        // routine awaiting this one
    unsigned long long frame = 0;  // frame in which the current wait began
    double until = 0;              // game time for WaitSeconds
    unsigned long long endOfFrameTarget = 0;
    bool running = false;
    bool stopped = false;
    bool finished = false;
};

RoutineScheduler::RoutineScheduler(const Time& time) : time_(&time) {}
RoutineScheduler::~RoutineScheduler() { clear(); }

void RoutineScheduler::clear() {
    for (auto& t : tasks_)
        if (t->handle) t->handle.destroy();
    tasks_.clear();
}


RoutineId RoutineScheduler::start(Component& owner, Routine routine) {
    auto task = std::make_unique<Task>();
    task->id = nextId_++;
    task->owner = &owner;
    task->ownerLife = owner.lifeToken();
    task->handle = routine.release();
    Task& t = *task;
    tasks_.push_back(std::move(task));
    RoutineId id = t.id;
    resumeTask(t);  // the first step runs at once
    return id;
}

void RoutineScheduler::resumeTask(Task& t) {
    if (t.stopped || t.finished) return;
    auto& p = t.handle.promise();
    p.wait = WaitKind::None;
    t.running = true;
    t.handle.resume();
    t.running = false;
    if (p.error) {
        try {
            std::rethrow_exception(p.error);
        } catch (const std::exception& e) {
            if (!t.ownerLife.expired()) logRoutineError(*t.owner, e.what());
        } catch (...) {
            if (!t.ownerLife.expired()) logRoutineError(*t.owner, "unknown exception");
        }
        p.error = nullptr;
        t.stopped = true;
    }
    if (t.stopped) { finishTask(t); return; }
    if (t.handle.done()) { finishTask(t); return; }
    t.frame = time_->frameCount;
    switch (p.wait) {
    case WaitKind::Seconds: t.until = time_->time + p.seconds; break;
    case WaitKind::EndOfFrame: t.endOfFrameTarget = time_->frameCount + (inEndOfFrame_ ? 1 : 0); break;
    case WaitKind::Routine: {
        // Run the awaited routine as a child task; this one resumes when it ends.
        auto child = std::make_unique<Task>();
        child->id = nextId_++;
        child->owner = t.owner;
        child->ownerLife = t.ownerLife;
        child->handle = p.child;
        p.child = {};
        child->parent = &t;
        Task& c = *child;
        tasks_.push_back(std::move(child));
        resumeTask(c);
        break;
    }
    default: break;
    }
}

void RoutineScheduler::finishTask(Task& t) {
    if (t.finished) return;
    t.finished = true;
    bool stopped = t.stopped;
    // Nested routines end with the routine that awaits them.
    for (auto& other : tasks_)
        if (other->parent == &t) {
            other->parent = nullptr;
            if (!other->finished) {
                other->stopped = true;
                if (!other->running) finishTask(*other);
            }
        }
    // A parent waiting on this routine goes on at once, unless the routine was stopped.
    Task* parent = t.parent;
    if (parent && !parent->finished && !parent->stopped) {
        if (stopped) {
            parent->stopped = true;
            if (!parent->running) finishTask(*parent);
        } else {
            resumeTask(*parent);
        }
    }
}

void RoutineScheduler::resume(WaitKind kind) {
    // A routine that waits for the end of the frame from inside this slot means the next one.
    inEndOfFrame_ = kind == WaitKind::EndOfFrame;
    // Only tasks that existed when the slot began; tasks started meanwhile wait for their turn.
    size_t n = tasks_.size();
    std::vector<Task*> ready;
    for (size_t i = 0; i < n; ++i) {
        Task& t = *tasks_[i];
        if (t.finished || t.stopped || t.running) continue;
        auto w = t.handle.promise().wait;
        if (kind == WaitKind::NextFrame) {
            if (w == WaitKind::NextFrame && t.frame < time_->frameCount) ready.push_back(&t);
            else if (w == WaitKind::Seconds && time_->time + 1e-9 >= t.until) ready.push_back(&t);
        } else if (kind == WaitKind::EndOfFrame) {
            if (w == WaitKind::EndOfFrame && t.endOfFrameTarget <= time_->frameCount) ready.push_back(&t);
        } else if (kind == WaitKind::Operation) {
            if (w == WaitKind::Operation && (!t.handle.promise().operation || t.handle.promise().operation->isDone()))
                ready.push_back(&t);
        }
    }
    for (Task* t : ready) {
        if (!t->finished && !t->stopped) {
            if (t->handle.promise().wait == WaitKind::Operation) t->handle.promise().operation.reset();
            resumeTask(*t);
        }
    }
    // Drop finished tasks (frames are destroyed here, never while running).
    std::erase_if(tasks_, [](const std::unique_ptr<Task>& t) {
        if (t->finished && !t->running) {
            if (t->handle) t->handle.destroy();
            return true;
        }
        return false;
    });
    // Parents pointing to erased children are never read: a finished child has already
    // resumed or stopped its parent.
    inEndOfFrame_ = false;
}

void RoutineScheduler::stop(RoutineId id) {
    for (auto& t : tasks_)
        if (t->id == id && !t->finished) {
            t->stopped = true;
            if (!t->running) finishTask(*t);
        }
}

void RoutineScheduler::stopAllOf(const Component& owner) {
    for (auto& t : tasks_)
        if (t->owner == &owner && !t->finished) {
            t->stopped = true;
            if (!t->running) finishTask(*t);
        }
}

size_t RoutineScheduler::runningCount() const {
    size_t n = 0;
    for (auto& t : tasks_) if (!t->finished && !t->stopped && !t->parent) ++n;
    return n;
}

} // namespace engine
