/*
 * Converts loose Values to text, bool, integer or double, and reads literals into Values. The
 * valueTo functions with an `out` parameter return false on a misfit and leave `out` untouched;
 * none of them parses text into a number.
 */
#include "platform/reflect/value.h"

#include <charconv>
#include <cmath>

#include "platform/core/number_text.h"
#include "platform/json/json.h"

namespace engine {

std::string valueToText(const Value& v) {
    // The cases follow the order of the alternatives in Value, so reordering the variant means
    // changing them too.
    switch (v.index()) {
    case 0: return "null";
    case 1: return std::get<bool>(v) ? "true" : "false";
    case 2: return std::to_string(std::get<int64_t>(v));
    case 3: return formatDouble(std::get<double>(v));
    default: return std::get<std::string>(v);
    }
}

bool valueToBool(const Value& v, bool& out) {
    if (auto* b = std::get_if<bool>(&v)) { out = *b; return true; }
    if (auto* i = std::get_if<int64_t>(&v)) { out = *i != 0; return true; }
    return false;
}

bool valueToInt(const Value& v, int64_t& out) {
    if (auto* i = std::get_if<int64_t>(&v)) { out = *i; return true; }
    if (auto* d = std::get_if<double>(&v)) {
        // 2.0 converts to 2, while 2.5, infinities and NaN are refused rather than rounded.
        if (!std::isfinite(*d) || std::floor(*d) != *d) return false;
        // Whole numbers past the 64-bit range do not convert (undefined behaviour in C++).
        if (*d < -9223372036854775808.0 || *d >= 9223372036854775808.0) return false;
        out = static_cast<int64_t>(*d);
        return true;
    }
    if (auto* b = std::get_if<bool>(&v)) { out = *b ? 1 : 0; return true; }
    return false;
}

// Unlike valueToInt, this refuses a bool.
bool valueToDouble(const Value& v, double& out) {
    if (auto* d = std::get_if<double>(&v)) { out = *d; return true; }
    if (auto* i = std::get_if<int64_t>(&v)) { out = static_cast<double>(*i); return true; }
    return false;
}

Value parseLiteral(const std::string& t) {
    if (t == "true") return true;
    if (t == "false") return false;
    if (t.size() >= 2 && t.front() == '"' && t.back() == '"') {
        std::string s;
        for (size_t i = 1; i + 1 < t.size(); ++i) {
            // A backslash takes the next character as it is, so \n gives the letter n. The bound
            // keeps the closing quote from being consumed as an escaped character.
            if (t[i] == '\\' && i + 2 < t.size()) { s += t[++i]; continue; }
            s += t[i];
        }
        return s;
    }
    int64_t i = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), i);
    // The whole text must be used: for "1.5" the integer parse stops at the point, so the text
    // goes on to parseNumber. Integers too large for 64 bits go the same way.
    if (r.ec == std::errc() && r.ptr == t.data() + t.size() && !t.empty()) return i;
    double d = 0;
    if (parseNumber(t, d)) return d;
    return t;
}

} // namespace engine
