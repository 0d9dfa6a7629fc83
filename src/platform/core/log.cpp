#include "platform/core/log.h"

#include <cstdio>

namespace engine {
namespace {
Log::Sink g_sink;
LogLevel g_consoleLevel = LogLevel::Info;
bool g_consoleEnabled = true;
int g_errors = 0;
int g_warnings = 0;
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
    if (level == LogLevel::Error) ++g_errors;
    if (level == LogLevel::Warning) ++g_warnings;
    if (g_consoleEnabled && level >= g_consoleLevel) {
        std::fprintf(stderr, "[%s] %.*s\n", logLevelName(level), static_cast<int>(msg.size()), msg.data());
    }
    if (g_sink) g_sink(level, std::string(msg));
}

void Log::setSink(Sink sink) { g_sink = std::move(sink); }
void Log::setConsoleLevel(LogLevel level) { g_consoleLevel = level; }
void Log::setConsoleEnabled(bool enabled) { g_consoleEnabled = enabled; }
int Log::errorCount() { return g_errors; }
int Log::warningCount() { return g_warnings; }
void Log::resetCounts() { g_errors = 0; g_warnings = 0; }

} // namespace engine
