#include "platform/core/trace.h"

#include <cstdio>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/json/json.h"

namespace engine {
namespace {
std::FILE* g_file = nullptr;
bool g_memory = false;
std::vector<std::string> g_captured;

void appendKey(std::string& line, std::string_view key) {
    line += ',';
    appendJsonString(line, key);
    line += ':';
}
} // namespace

bool Trace::open(const std::string& path) {
    close();
    g_file = std::fopen(path.c_str(), "wb");
    if (!g_file) {
        logf(LogLevel::Error, "trace: cannot open '", path, "' for writing");
        return false;
    }
    return true;
}

void Trace::close() {
    if (g_file) {
        std::fflush(g_file);
        std::fclose(g_file);
        g_file = nullptr;
    }
}

bool Trace::enabled() { return g_file != nullptr || g_memory; }
void Trace::captureInMemory(bool on) { g_memory = on; }
const std::vector<std::string>& Trace::captured() { return g_captured; }
void Trace::clearCaptured() { g_captured.clear(); }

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
    if (g_memory) g_captured.push_back(line_);
    if (g_file) {
        line_ += '\n';
        std::fwrite(line_.data(), 1, line_.size(), g_file);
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
Trace::Record& Trace::Record::addRaw(std::string_view key, std::string_view json) {
    if (!active_) return *this;
    appendKey(line_, key);
    line_ += json;
    return *this;
}

void Trace::scene(std::string_view op, int buildIndex, const std::string& path) {
    record("scene").add("op", op).add("ix", buildIndex).add("path", path);
}

} // namespace engine
