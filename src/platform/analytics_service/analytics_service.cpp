#include "platform/analytics_service/analytics_service.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/core/clock.h"
#include "platform/core/log.h"
#include "platform/core/trace.h"
#include "platform/json/json.h"
#include "platform/storage/storage.h"
#include "platform/core/services.h"

namespace engine {

namespace {

// The arguments of one event, written alike into its file record and its trace record.
struct EventArgs {
    const char* kind = "";
    const char* status = nullptr;
    std::optional<std::string_view> name;
    std::optional<float> value;
    const char* flow = nullptr;
    std::optional<float> amount;
    std::optional<std::string_view> currency;
    std::optional<std::string_view> type;
    std::optional<std::string_view> id;
};

std::string reason(int err) { return std::strerror(err); }

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool syncFd(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

// The queue and the sink are our own regular files: a symlink, a FIFO or a folder in their
// place is refused (logged) rather than followed, blocked on or written through.
int openFile(const std::string& path, int flags) {
    const Result<int> fd = Storage::openRegular(path, flags, Storage::Links::Refuse);
    if (!fd) {
        const int err = errno;
        logf(LogLevel::Error, "analytics: cannot open ", fd.problem().text());
        errno = err;
        return -1;
    }
    return fd.value();
}

// The event id of a file record, or nothing when the line is no record of ours.
std::optional<uint64_t> recordId(std::string_view line) {
    JsonParseResult r = parseJson(line);
    if (!r.ok || !r.value.is_object()) return std::nullopt;
    auto it = r.value.find("eventId");
    if (it == r.value.end() || !it->is_number_unsigned()) return std::nullopt;
    const uint64_t id = it->get<uint64_t>();
    if (id == 0) return std::nullopt;
    return id;
}

} // namespace

const char* analyticsStatusName(AnalyticsProgressStatus s) {
    switch (s) {
    case AnalyticsProgressStatus::Start: return "Start";
    case AnalyticsProgressStatus::Complete: return "Complete";
    case AnalyticsProgressStatus::Fail: return "Fail";
    default: return "Undefined";
    }
}

const char* analyticsFlowName(AnalyticsFlow f) {
    switch (f) {
    case AnalyticsFlow::Source: return "Source";
    case AnalyticsFlow::Sink: return "Sink";
    default: return "Undefined";
    }
}

AnalyticsService& AnalyticsService::shared() { return Services::current().get<AnalyticsService>(); }

AnalyticsService::~AnalyticsService() { shutdown(); }

std::string AnalyticsService::path(const char* name) const { return Storage::join(folder_, name); }

void AnalyticsService::shutdown() {
    // Queued writes use the files closed here.
    Storage::flushWrites();
    if (queueFd_ >= 0) ::close(queueFd_);
    queueFd_ = -1;
    initialized_ = false;
    queue_.clear();
    queueSize_ = 0;
    queueFileLines_ = 0;
    nextId_ = reservedEnd_ = 1;
    droppedTotal_ = droppedUnreported_ = 0;
    failedDeliveries_ = waitCalls_ = 0;
    idsUsedUpLogged_ = false;
    postedSinceDelivery_ = holdsEvents_ = deliveryQueued_ = false;
}

// The sink's last delivered id, after cutting off a torn last line. The sink is written in id
// order, so every queued event up to that id has arrived already.
uint64_t AnalyticsService::recoverSink(const char* name) {
    const std::string p = path(name);
    const int fd = openFile(p, O_RDWR | O_CREAT);
    if (fd < 0) return 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size == 0) {
        ::close(fd);
        return 0;
    }
    // Lines are short: the last megabyte holds the last complete record.
    const int64_t size = st.st_size;
    const int64_t from = std::max<int64_t>(0, size - (1 << 20));
    std::string tail(static_cast<size_t>(size - from), '\0');
    const ssize_t got = ::pread(fd, tail.data(), tail.size(), from);
    if (got < 0) {
        logf(LogLevel::Error, "analytics: cannot read ", p, ": ", reason(errno));
        ::close(fd);
        return 0;
    }
    tail.resize(static_cast<size_t>(got));
    if (!tail.empty() && tail.back() != '\n') {
        // A delivery was cut short: its events are still queued and arrive again below.
        const size_t nl = tail.rfind('\n');
        const int64_t keep = nl == std::string::npos ? from : from + static_cast<int64_t>(nl) + 1;
        if (::ftruncate(fd, keep) == 0 && syncFd(fd)) {
            logf(LogLevel::Warning, "analytics: ", p, ": cut off a torn last record (", size - keep, " bytes)");
        } else {
            logf(LogLevel::Error, "analytics: ", p, ": cannot cut off a torn last record: ", reason(errno));
        }
        tail.resize(static_cast<size_t>(keep - from));
    }
    ::close(fd);
    // Walk back from the last line to the first one that is a record of ours.
    size_t end = tail.size();  // tail[end - 1] is a line break
    while (end > 0) {
        const size_t lineEnd = end - 1;
        const size_t prev = lineEnd == 0 ? std::string::npos : tail.rfind('\n', lineEnd - 1);
        const size_t b = prev == std::string::npos ? 0 : prev + 1;
        std::string_view line(tail.data() + b, lineEnd - b);
        if (auto id = recordId(line)) return *id;
        if (!line.empty()) logf(LogLevel::Warning, "analytics: ", p, ": skipped an unreadable record near the end");
        end = b;
    }
    return 0;
}

bool AnalyticsService::initialize() {
    // Writes still queued belong to the files in use so far.
    Storage::flushWrites();
    const std::string folder = settings_.folder.empty() ? Storage::storageFolder() : settings_.folder;
    if (initialized_ && folder == folder_) return true;
    // Another storage folder (a new run in the same process): start over on its files.
    if (initialized_) shutdown();
    folder_ = folder;
    {
        std::error_code ec;
        std::filesystem::create_directories(folder_, ec);
        if (!std::filesystem::is_directory(folder_, ec)) {
            logf(LogLevel::Error, "analytics: cannot use the folder ", folder_, "; events are refused");
            return false;
        }
    }

    // The id counter: a missing file is a first start; anything else unreadable is logged and
    // the ids found in the files below keep the counter from going back.
    uint64_t counter = 1;
    const std::string idPath = path(kIdFile);
    if (Storage::exists(idPath)) {
        Result<std::string> text = Storage::readFile(idPath, Storage::Links::Refuse);
        uint64_t v = 0;
        if (!text) {
            logf(LogLevel::Error, "Storage: ", text.problem().text());
        } else {
            auto r = std::from_chars(text->data(), text->data() + text->size(), v);
            if (r.ec != std::errc() || r.ptr != text->data() + text->size() || v == 0) {
                logf(LogLevel::Warning, "analytics: ", idPath, ": not an id counter; continuing from the ids on file");
                v = 0;
            }
        }
        counter = std::max<uint64_t>(counter, v);
    }

    // Just after a rotation the sink is empty; the last delivered id is then in the older file.
    uint64_t lastDelivered = recoverSink(kSinkFile);
    if (lastDelivered == 0 && Storage::exists(path(kOldSinkFile))) lastDelivered = recoverSink(kOldSinkFile);

    const std::string queuePath = path(kQueueFile);
    uint64_t maxId = lastDelivered;
    size_t alreadyDelivered = 0, fileLines = 0;
    bool changed = false;
    Result<std::string> text = Storage::readFile(queuePath, Storage::Links::Refuse);
    if (!text && Storage::exists(queuePath)) {
        logf(LogLevel::Error, "analytics: ", text.problem().text());
    }
    if (text) {
        size_t pos = 0;
        int lineNo = 0;
        while (pos < text->size()) {
            size_t nl = text->find('\n', pos);
            const bool torn = nl == std::string::npos;
            if (torn) nl = text->size();
            std::string_view line(text->data() + pos, nl - pos);
            pos = nl + 1;
            ++lineNo;
            if (line.empty()) {
                changed = true;
                continue;
            }
            ++fileLines;
            std::optional<uint64_t> id = recordId(line);
            if (!id) {
                changed = true;
                logf(LogLevel::Warning, "analytics: ", queuePath, " line ", lineNo, ": ",
                     torn ? "torn last record" : "unreadable record", "; skipped");
                continue;
            }
            if (torn) changed = true;
            if (*id <= maxId) {
                // Delivered before a kill emptied the queue (or a repeat): already in the sink.
                ++alreadyDelivered;
                changed = true;
                continue;
            }
            maxId = *id;
            queue_.push_back(Queued{*id, std::string(line)});
        }
    }
    if (queue_.size() > settings_.queueCap) {
        const size_t drop = queue_.size() - settings_.queueCap;
        queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(drop));
        droppedTotal_ += drop;
        changed = true;
        logf(LogLevel::Warning, "analytics: queue over its cap of ", settings_.queueCap, " events; dropped the oldest ",
             drop);
    }
    if (alreadyDelivered > 0)
        logf(LogLevel::Info, "analytics: ", alreadyDelivered, " queued event(s) had already been delivered");

    // Saturating: an id found at the very top of the range leaves no id to hand out (accept
    // refuses then) rather than wrapping to ids the sink already has.
    nextId_ = std::max({counter, maxId == UINT64_MAX ? UINT64_MAX : maxId + 1, nextId_});
    reservedEnd_ = nextId_;

    // Start the queue file afresh from what was kept, so later appends never continue a torn line.
    if (changed || fileLines != queue_.size()) {
        if (!rewriteQueueFile()) logf(LogLevel::Error, "analytics: cannot rewrite ", queuePath);
    }
    queueFd_ = openFile(queuePath, O_WRONLY | O_APPEND | O_CREAT);
    if (queueFd_ >= 0) {
        struct stat st {};
        queueSize_ = ::fstat(queueFd_, &st) == 0 ? st.st_size : 0;
    }
    queueFileLines_ = queue_.size();
    holdsEvents_ = !queue_.empty();
    initialized_ = true;
    deliver();
    return true;
}

bool AnalyticsService::rewriteQueueFile() {
    std::string content;
    for (const Queued& q : queue_) {
        content += q.line;
        content += '\n';
    }
    if (!Storage::writeFileAtomic(path(kQueueFile), content)) return false;
    queueFileLines_ = queue_.size();
    queueSize_ = static_cast<int64_t>(content.size());
    // The rename replaced the file: appends must go to the new one.
    if (queueFd_ >= 0) {
        ::close(queueFd_);
        queueFd_ = openFile(path(kQueueFile), O_WRONLY | O_APPEND | O_CREAT);
    }
    return true;
}

bool AnalyticsService::reserveIds() {
    if (nextId_ < reservedEnd_) return true;
    const uint64_t block = std::max<uint64_t>(1, settings_.idBlock);
    const uint64_t end = nextId_ > UINT64_MAX - block ? UINT64_MAX : nextId_ + block;
    const bool ok = Storage::writeFileLater(path(kIdFile), std::to_string(end));
    // Even when the counter could not be written, ids stay unique: every accepted event is in
    // the queue or the sink, and start-up continues above the highest id found there.
    reservedEnd_ = end;
    return ok;
}

bool AnalyticsService::appendToQueue(const std::string& line) {
    if (queueFd_ < 0) {
        errno = EBADF;
        return false;
    }
    std::string out = line;
    out += '\n';
    if (!writeAll(queueFd_, out.data(), out.size()) || !syncFd(queueFd_)) {
        const int err = errno;
        // Take back a partly written line so the next append starts clean.
        if (::ftruncate(queueFd_, queueSize_) != 0)
            logf(LogLevel::Error, "analytics: cannot take back a partial record: ", reason(errno));
        errno = err;
        return false;
    }
    queueSize_ += static_cast<int64_t>(out.size());
    ++queueFileLines_;
    return true;
}

bool AnalyticsService::appendToSink(const std::deque<Queued>& items, size_t count) {
    const std::string p = path(kSinkFile);
    int fd = openFile(p, O_WRONLY | O_APPEND | O_CREAT);
    if (fd < 0) return false;
    struct stat st {};
    int64_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    // The sink is capped: a full one becomes the older file (replacing the one before), so the
    // folder holds at most about twice the cap. Undelivered events are still in the queue.
    if (settings_.sinkCapBytes > 0 && before >= static_cast<int64_t>(settings_.sinkCapBytes)) {
        ::close(fd);
        if (::rename(p.c_str(), path(kOldSinkFile).c_str()) != 0) {
            logf(LogLevel::Error, "analytics: cannot rotate ", p, ": ", reason(errno));
            return false;
        }
        logf(LogLevel::Info, "analytics: ", p, " reached ", before, " bytes; moved to ", kOldSinkFile);
        fd = openFile(p, O_WRONLY | O_APPEND | O_CREAT);
        if (fd < 0) return false;
        before = 0;
    }
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        out += items[i].line;
        out += '\n';
    }
    bool ok = writeAll(fd, out.data(), out.size()) && syncFd(fd);
    if (!ok) {
        const int err = errno;
        if (failedDeliveries_ == 0) logf(LogLevel::Error, "analytics: cannot deliver to ", p, ": ", reason(err));
        if (before >= 0 && ::ftruncate(fd, before) != 0)
            logf(LogLevel::Error, "analytics: cannot take back a partial delivery in ", p, ": ", reason(errno));
    }
    ::close(fd);
    return ok;
}

bool AnalyticsService::emptyQueueFile() {
    if (queueFd_ < 0) return rewriteQueueFile();
    if (::ftruncate(queueFd_, 0) != 0 || !syncFd(queueFd_)) {
        // The delivered events stay in the file; the next start finds them in the sink by id.
        logf(LogLevel::Error, "analytics: cannot empty ", path(kQueueFile), ": ", reason(errno));
        return false;
    }
    queueSize_ = 0;
    queueFileLines_ = 0;
    return true;
}

void AnalyticsService::dropOldest() {
    if (queue_.size() <= settings_.queueCap) return;
    const size_t drop = queue_.size() - settings_.queueCap;
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(drop));
    if (droppedUnreported_ == 0)
        logf(LogLevel::Warning, "analytics: the queue is full (", settings_.queueCap,
             " events); the oldest events are being dropped");
    droppedTotal_ += drop;
    droppedUnreported_ += drop;
    // The file keeps the dropped lines until the next delivery empties it; it is cut down once
    // it holds twice the cap, so a long outage does not fill the disk.
    if (queueFileLines_ > 2 * settings_.queueCap) rewriteQueueFile();
}

size_t AnalyticsService::deliver() {
    if (!initialized_) return 0;
    if (Storage::backgroundWrites()) {
        // A delivery is queued only when there may be something to deliver (events came in
        // since the last one, or the last one could not empty the queue) and none waits to
        // start: that one delivers what was accepted before it starts. Nothing waits for it,
        // since the events are on disk in the queue file already.
        if ((!postedSinceDelivery_ && !holdsEvents_) || deliveryQueued_) return 0;
        postedSinceDelivery_ = false;
        deliveryQueued_ = true;
        Storage::runWhenIdle([this] {
            deliveryQueued_ = false;
            deliverNow();
        });
        return 0;
    }
    return deliverNow();
}

size_t AnalyticsService::queuedCount() const {
    Storage::flushWrites();
    return queue_.size();
}

uint64_t AnalyticsService::droppedCount() const {
    Storage::flushWrites();
    return droppedTotal_;
}

size_t AnalyticsService::deliverNow() {
    if (!initialized_ || queue_.empty()) return 0;
    if (waitCalls_ > 0) {
        --waitCalls_;
        return 0;
    }
    const size_t n = queue_.size();
    if (!appendToSink(queue_, n)) {
        ++failedDeliveries_;
        waitCalls_ = std::min(600u, 1u << std::min(failedDeliveries_, 10u));
        return 0;
    }
    if (failedDeliveries_ > 0) logf(LogLevel::Info, "analytics: delivery works again");
    failedDeliveries_ = 0;
    queue_.clear();
    holdsEvents_ = false;
    emptyQueueFile();
    if (droppedUnreported_ > 0) {
        logf(LogLevel::Warning, "analytics: ", droppedUnreported_, " event(s) were dropped while the queue was full");
        droppedUnreported_ = 0;
    }
    return n;
}

void AnalyticsService::endOfFrame(World&) { deliver(); }

namespace {

void writeArgs(JsonWriter& w, const EventArgs& a) {
    w.key("kind");
    w.value(a.kind);
    if (a.status) { w.key("status"); w.value(a.status); }
    if (a.name) { w.key("name"); w.value(*a.name); }
    if (a.value) { w.key("value"); w.value(*a.value); }
    if (a.flow) { w.key("flow"); w.value(a.flow); }
    if (a.amount) { w.key("amount"); w.value(*a.amount); }
    if (a.currency) { w.key("currency"); w.value(*a.currency); }
    if (a.type) { w.key("type"); w.value(*a.type); }
    if (a.id) { w.key("id"); w.value(*a.id); }
}

void traceArgs(const EventArgs& a) {
    auto rec = Trace::record("analytics");
    rec.add("kind", a.kind);
    if (a.status) rec.add("status", a.status);
    if (a.name) rec.add("name", *a.name);
    if (a.value) rec.add("value", *a.value);
    if (a.flow) rec.add("flow", a.flow);
    if (a.amount) rec.add("amount", *a.amount);
    if (a.currency) rec.add("currency", *a.currency);
    if (a.type) rec.add("type", *a.type);
    if (a.id) rec.add("id", *a.id);
}

} // namespace

uint64_t AnalyticsService::accept(const char* kindForLog, const std::string& body) {
    if (!initialized_) {
        logf(LogLevel::Warning, "analytics: ", kindForLog, " event before the service was initialised; refused");
        return 0;
    }
    // The last id of the range is never handed out, so the counter cannot wrap to ids in use.
    if (nextId_ == UINT64_MAX) {
        if (!idsUsedUpLogged_)
            logf(LogLevel::Error, "analytics: event ids are used up (the counter reached ", UINT64_MAX,
                 "); events are refused");
        idsUsedUpLogged_ = true;
        return 0;
    }
    if (!reserveIds()) logf(LogLevel::Error, "analytics: cannot write the id counter ", path(kIdFile));
    const uint64_t id = nextId_++;
    std::string line = "{\"eventId\":" + std::to_string(id) + ",\"ts\":" + std::to_string(Clock::nowTicks()) + "," +
                       body.substr(1);
    if (Storage::backgroundWrites()) {
        // The files are the writer thread's until the next flush (see the top of the header).
        postedSinceDelivery_ = true;
        Storage::runLater([this, id, line = std::move(line)]() mutable { store(id, std::move(line)); });
        return id;
    }
    return store(id, std::move(line));
}

uint64_t AnalyticsService::store(uint64_t id, std::string line) {
    if (appendToQueue(line)) {
        queue_.push_back(Queued{id, std::move(line)});
        dropOldest();
        holdsEvents_ = true;
        return id;
    }
    const int err = errno;
    // The queue file cannot take it (disk full, ...): hand it to the sink at once, after the
    // events queued before it so the sink stays in id order.
    queue_.push_back(Queued{id, line});
    if (appendToSink(queue_, queue_.size())) {
        logf(LogLevel::Warning, "analytics: cannot queue an event (", reason(err), "); delivered it directly");
        queue_.clear();
        holdsEvents_ = false;
        emptyQueueFile();
        return id;
    }
    queue_.pop_back();
    logf(LogLevel::Error, "analytics: cannot queue an event (", reason(err), ") nor deliver it; refused");
    return 0;
}

namespace {
std::string bodyOf(const EventArgs& a) {
    JsonWriter w;
    w.beginObject();
    writeArgs(w, a);
    w.endObject();
    return w.str();
}
} // namespace

uint64_t AnalyticsService::progressionEvent(AnalyticsProgressStatus status, std::string_view progression01) {
    EventArgs a;
    a.kind = "progression";
    a.status = analyticsStatusName(status);
    a.name = progression01;
    const uint64_t id = accept(a.kind, bodyOf(a));
    if (id) traceArgs(a);
    return id;
}

uint64_t AnalyticsService::designEvent(std::string_view eventName) {
    EventArgs a;
    a.kind = "design";
    a.name = eventName;
    const uint64_t id = accept(a.kind, bodyOf(a));
    if (id) traceArgs(a);
    return id;
}

uint64_t AnalyticsService::designEvent(std::string_view eventName, float eventValue) {
    EventArgs a;
    a.kind = "design";
    a.name = eventName;
    a.value = eventValue;
    const uint64_t id = accept(a.kind, bodyOf(a));
    if (id) traceArgs(a);
    return id;
}

uint64_t AnalyticsService::resourceEvent(AnalyticsFlow flow, std::string_view currency, float amount,
                                         std::string_view itemType, std::string_view itemId) {
    EventArgs a;
    a.kind = "resource";
    a.flow = analyticsFlowName(flow);
    a.amount = amount;
    a.currency = currency;
    a.type = itemType;
    a.id = itemId;
    const uint64_t id = accept(a.kind, bodyOf(a));
    if (id) traceArgs(a);
    return id;
}

} // namespace engine
