#pragma once
// The analytics service: what the game's analytics provider hands its events to.
//
// No event may be lost when the app is killed, so an accepted event is on disk before the call
// returns:
//   * each event gets an id, taken from a counter that only grows (persisted in blocks: a block
//     of ids is reserved on disk before any id of it is handed out, so ids never repeat across
//     restarts; unused ids of a block are simply skipped);
//   * the event is appended as one JSON line to the queue file and flushed (fsync) before the
//     call returns its id;
//   * the delivery step (each frame, and at start-up) appends the queued lines to the sink file,
//     flushes it, and only then empties the queue. A kill between the two leaves events in both
//     files; start-up drops queued events whose id the sink already has, so they arrive once.
//   * a torn last line (a kill in the middle of a write) and garbage lines are skipped and
//     logged, and cut off so later appends start on a fresh line.
//   * the queue is capped (10,000 by default): beyond that the oldest events are dropped and the
//     number dropped is logged.
//
// Files in the folder (the storage folder unless the settings name another):
//   analytics_queue.jsonl   events accepted but not yet delivered
//   analytics_sink.jsonl    delivered events: the local stand-in for the remote service
//   analytics_ids           the id counter: the first id not yet reserved
//   analytics_sink.1.jsonl  the sink's previous part: a sink over its cap (settings) is moved
//                           here before the next delivery, so the two stay bounded
//
// Every accepted event is also an "analytics" trace record with `kind` and its arguments.
// Main thread only.
//
// While the game has background writes on (platform/storage/storage.h), the file work of
// accepting and delivering runs on the storage writer thread and the frame never waits for the
// disk: an accepted event is then on disk by the next Storage::flushWrites() (before the next
// scene is built, on focus loss, on quit) rather than when the call returns, and a failure to
// queue it is logged then (its id was handed out and traced already). Accepting keeps the
// order it was asked in among the saves; a delivery waits until the writer has nothing else
// to do (Storage::runWhenIdle), so the flush before a scene wakes does not wait for one.
// Between flushes the queue, the files and the counters below belong to the writer's jobs;
// queuedCount() and droppedCount() flush first.
#include <atomic>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "platform/core/system.h"

namespace engine {

// The service's own codes: 0 is undefined.
enum class AnalyticsProgressStatus { Undefined = 0, Start = 1, Complete = 2, Fail = 3 };
enum class AnalyticsFlow { Undefined = 0, Source = 1, Sink = 2 };

const char* analyticsStatusName(AnalyticsProgressStatus s);
const char* analyticsFlowName(AnalyticsFlow f);

struct AnalyticsServiceSettings {
    std::string folder;             // empty: Storage::storageFolder()
    size_t queueCap = 10'000;       // queued events kept at most; the oldest are dropped
    uint64_t idBlock = 1'000;       // ids reserved on disk at a time
    size_t sinkCapBytes = 256 * 1024;  // a sink this big is rotated before the next delivery (0: never)
};

class AnalyticsService : public System {
public:
    static constexpr const char* kQueueFile = "analytics_queue.jsonl";
    static constexpr const char* kSinkFile = "analytics_sink.jsonl";
    static constexpr const char* kIdFile = "analytics_ids";
    static constexpr const char* kOldSinkFile = "analytics_sink.1.jsonl";

    AnalyticsService() = default;
    ~AnalyticsService() override;
    AnalyticsService(const AnalyticsService&) = delete;
    AnalyticsService& operator=(const AnalyticsService&) = delete;

    // The one instance the game and the front-ends share.
    static AnalyticsService& shared();

    // Used by the next initialize().
    void configure(const AnalyticsServiceSettings& s) { settings_ = s; }
    const AnalyticsServiceSettings& settings() const { return settings_; }

    // Opens the files, recovers what an earlier run left (torn lines, events already
    // delivered) and delivers what is queued. A second call does nothing, unless the folder
    // has changed since (the storage folder of a new run): then it starts over on the new
    // folder's files. False (logged) when the folder cannot be used; events are then refused.
    bool initialize();
    bool initialized() const { return initialized_; }

    // Each returns the accepted event's id, or 0 when it was refused (not initialised, or it
    // could be written neither to the queue nor to the sink; logged).
    uint64_t progressionEvent(AnalyticsProgressStatus status, std::string_view progression01);
    uint64_t designEvent(std::string_view eventName);
    uint64_t designEvent(std::string_view eventName, float eventValue);
    uint64_t resourceEvent(AnalyticsFlow flow, std::string_view currency, float amount, std::string_view itemType,
                           std::string_view itemId);

    // Moves the queued events to the sink. Returns the number delivered (0 with background
    // writes: the delivery is queued). After a failure it waits a growing number of calls
    // before it tries again.
    size_t deliver();

    size_t queuedCount() const;
    uint64_t droppedCount() const;

    // Closes the files and forgets everything in memory (the files stay). The settings are kept.
    void shutdown();

    // Delivery runs at the end of every frame.
    void endOfFrame(World&) override;

private:
    struct Queued {
        uint64_t id;
        std::string line;  // without the line break
    };
    std::string path(const char* name) const;
    uint64_t accept(const char* kind, const std::string& body);
    // The file work of accept and deliver: at once, or as a job of the storage writer.
    uint64_t store(uint64_t id, std::string line);
    size_t deliverNow();
    bool reserveIds();
    bool appendToQueue(const std::string& line);
    bool appendToSink(const std::deque<Queued>& items, size_t count);
    bool emptyQueueFile();
    bool rewriteQueueFile();
    void dropOldest();
    uint64_t recoverSink(const char* name);

    AnalyticsServiceSettings settings_;
    std::string folder_;
    bool initialized_ = false;
    int queueFd_ = -1;
    int64_t queueSize_ = 0;       // bytes in the queue file
    size_t queueFileLines_ = 0;   // lines in the queue file (may exceed queue_ after drops)
    std::deque<Queued> queue_;
    uint64_t nextId_ = 1;
    uint64_t reservedEnd_ = 1;    // ids below this are reserved on disk
    uint64_t droppedTotal_ = 0;
    uint64_t droppedUnreported_ = 0;
    unsigned failedDeliveries_ = 0;
    unsigned waitCalls_ = 0;
    bool idsUsedUpLogged_ = false;
    bool postedSinceDelivery_ = false;        // main thread: events handed to the writer since the last delivery
    std::atomic<bool> holdsEvents_{false};    // set by the jobs: the queue was not emptied
    std::atomic<bool> deliveryQueued_{false}; // a delivery job waits to start
};

} // namespace engine
