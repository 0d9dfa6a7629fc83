#pragma once
// Logging shortcuts. Print writes only in development builds (NDEBUG not defined).
#include <sstream>
#include <string>
#include <string_view>

#include "platform/core/log.h"

namespace Utils {

class DebugEx {
public:
    // Each argument on a line of its own in the log, in order.
    template <typename... A>
    static void Trace(const A&... args) {
        (writeLine(args), ...);
    }

    template <typename V>
    static void Print(const V& value, std::string_view message = {}) {
#ifndef NDEBUG
        std::ostringstream os;
        if (!message.empty()) os << message << ": ";
        os << value;
        engine::Log::info(os.str());
#else
        (void)value;
        (void)message;
#endif
    }

private:
    template <typename V>
    static void writeLine(const V& v) {
        std::ostringstream os;
        os << v;
        engine::Log::info(os.str());
    }
};

} // namespace Utils
