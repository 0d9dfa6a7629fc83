/*
 * Builds one JSON object per event as text and sends it to a file, an in-memory list or both. The
 * sinks live in a state object looked up through the current Services, so every call acts on
 * whichever Services is current at that moment. A record starts its line on construction, grows it
 * through chained adds, and delivers it on destruction, so nested records come out innermost
 * first.
 */
#include "platform/core/trace.h"

#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/json/json.h"
#include "platform/core/services.h"

namespace engine {
namespace {
struct TraceState {
    std::FILE* file = nullptr;
    bool memory = false;
    std::vector<std::string> captured;
    // The run's trace is complete on disk once its owner is gone.
    ~TraceState() {
        if (file) {
            std::fflush(file);
            std::fclose(file);
        }
    }
};
TraceState& st() { return Services::current().get<TraceState>(); }

void appendKey(std::string& line, std::string_view key) {
    line += ',';
    appendJsonString(line, key);
    line += ':';
}
} // namespace

// Closes the previous file first, so a failed open leaves no file sink at all. Memory capture is
// unaffected.
bool Trace::open(const std::string& path) {
    close();
    st().file = std::fopen(path.c_str(), "wb");
    if (!st().file) {
        logf(LogLevel::Error, "trace: cannot open '", path, "' for writing");
        return false;
    }
    return true;
}

void Trace::close() {
    if (st().file) {
        std::fflush(st().file);
        std::fclose(st().file);
        // The null keeps a second close, or the state's destructor, from closing the same handle
        // again.
        st().file = nullptr;
    }
}

bool Trace::enabled() { return st().file != nullptr || st().memory; }
void Trace::captureInMemory(bool on) { st().memory = on; }
const std::vector<std::string>& Trace::captured() { return st().captured; }
void Trace::clearCaptured() { st().captured.clear(); }

// Whether the record is active is settled here: one begun while tracing is off stays silent even
// if tracing starts before it ends. Without a current world the frame is 0.
Trace::Record::Record(std::string_view ev) : active_(enabled()) {
    if (!active_) return;
    World* w = World::current();
    line_ = "{\"f\":";
    line_ += std::to_string(w ? w->time().frameCount : 0);
    line_ += ",\"ev\":";
    appendJsonString(line_, ev);
}

Trace::Record::~Record() {
    if (!active_) return;
    line_ += '}';
    // Stored before the newline is added, so captured lines have none.
    if (st().memory) st().captured.push_back(line_);
    if (st().file) {
        line_ += '\n';
        std::fwrite(line_.data(), 1, line_.size(), st().file);
    }
}

Trace::Record& Trace::Record::add(std::string_view key, std::string_view v) {
    if (!active_) return *this;
    appendKey(line_, key);
    appendJsonString(line_, v);
    return *this;
}
Trace::Record& Trace::Record::add(std::string_view key, int64_t v) {
    if (!active_) return *this;
    appendKey(line_, key);
    line_ += std::to_string(v);
    return *this;
}
Trace::Record& Trace::Record::add(std::string_view key, double v) {
    if (!active_) return *this;
    appendKey(line_, key);
    line_ += formatDouble(v);
    return *this;
}
Trace::Record& Trace::Record::add(std::string_view key, float v) {
    if (!active_) return *this;
    appendKey(line_, key);
    line_ += formatFloat(v);
    return *this;
}
Trace::Record& Trace::Record::add(std::string_view key, bool v) {
    if (!active_) return *this;
    appendKey(line_, key);
    line_ += v ? "true" : "false";
    return *this;
}
// The text goes in unchecked and unescaped, so a malformed value spoils the whole line.
Trace::Record& Trace::Record::addRaw(std::string_view key, std::string_view json) {
    if (!active_) return *this;
    appendKey(line_, key);
    line_ += json;
    return *this;
}

void Trace::scene(std::string_view op, int buildIndex, const std::string& path) {
    // The temporary record ends with this statement, which writes it. In frame 7, op "load", index
    // 2 and path "a" give {"f":7,"ev":"scene","op":"load","ix":2,"path":"a"}.
    record("scene").add("op", op).add("ix", buildIndex).add("path", path);
}

} // namespace engine
