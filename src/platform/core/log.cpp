/*
 * Sends each message either to the calling thread's capture buffer or to the counts, stderr and
 * the sink, in that order. Counts, sink and console settings live in the current Services, while
 * the capture pointer belongs to one thread.
 */
#include "platform/core/log.h"
#include "platform/core/services.h"

#include <cstdio>

namespace engine {
namespace {
struct LogState {
    Log::Sink sink;
    LogLevel consoleLevel = LogLevel::Info;
    bool consoleEnabled = true;
    int errors = 0;
    int warnings = 0;
};
LogState& st() { return Services::current().get<LogState>(); }
thread_local std::vector<Log::Captured>* t_capture = nullptr;
} // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
    }
    return "info";
}

void Log::write(LogLevel level, std::string_view msg) {
    // Tested before any st() call, so a capturing worker never reaches the shared state.
    if (t_capture) {
        t_capture->push_back(Captured{level, std::string(msg)});
        return;
    }
    if (level == LogLevel::Error) ++st().errors;
    if (level == LogLevel::Warning) ++st().warnings;
    // Filters stderr only: with the level at Error, a warning is not printed but still counts and
    // reaches the sink.
    if (st().consoleEnabled && level >= st().consoleLevel) {
        std::fprintf(stderr, "[%s] %.*s\n", logLevelName(level), static_cast<int>(msg.size()), msg.data());
    }
    if (st().sink) st().sink(level, std::string(msg));
}

// The vector is borrowed, so it must outlive the capture.
void Log::captureOnThisThread(std::vector<Captured>* into) { t_capture = into; }

void Log::replay(const std::vector<Captured>& messages) {
    for (const Captured& m : messages) write(m.level, m.msg);
}

void Log::setSink(Sink sink) { st().sink = std::move(sink); }
void Log::setConsoleLevel(LogLevel level) { st().consoleLevel = level; }
void Log::setConsoleEnabled(bool enabled) { st().consoleEnabled = enabled; }
int Log::errorCount() { return st().errors; }
int Log::warningCount() { return st().warnings; }
void Log::resetCounts() { st().errors = 0; st().warnings = 0; }

} // namespace engine
