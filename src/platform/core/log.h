#pragma once
// Engine log. Every message goes to stderr (unless silenced) and to any attached sink,
// which the headless front-end uses to write `log` trace records.
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

const char* logLevelName(LogLevel level);

class Log {
public:
    using Sink = std::function<void(LogLevel, const std::string&)>;

    static void write(LogLevel level, std::string_view msg);
    static void info(std::string_view msg) { write(LogLevel::Info, msg); }
    static void warning(std::string_view msg) { write(LogLevel::Warning, msg); }
    static void error(std::string_view msg) { write(LogLevel::Error, msg); }

    // One sink at a time; pass an empty function to detach.
    static void setSink(Sink sink);
    // Messages below this level are not printed to stderr (sinks still see them).
    static void setConsoleLevel(LogLevel level);
    static void setConsoleEnabled(bool enabled);

    // Counts since the last reset; tests read these to check "exactly one logged error".
    static int errorCount();
    static int warningCount();
    static void resetCounts();

    // Messages written on this thread while a capture is set go into it instead, untouched
    // (no console, no sink, no counts): a worker thread must not reach the engine's state, so
    // it keeps its messages and the main thread logs them later with replay(). One capture
    // per thread; nullptr ends it.
    struct Captured {
        LogLevel level;
        std::string msg;
    };
    static void captureOnThisThread(std::vector<Captured>* into);
    static void replay(const std::vector<Captured>& messages);
};

// Builds a message from streamable parts: logf(LogLevel::Error, "file ", path, ": ", why).
template <typename... Parts>
void logf(LogLevel level, const Parts&... parts) {
    std::ostringstream os;
    (os << ... << parts);
    Log::write(level, os.str());
}

} // namespace engine
