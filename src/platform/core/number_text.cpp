#include "platform/core/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine {

namespace {

// A decimal: digits "d1d2...dn" (no leading zero unless the value is zero) and the exponent of
// the first digit, value = d1.d2...dn x 10^exp.
struct Decimal {
    char digits[24];
    int count = 0;
    int exp = 0;
};

// The value rounded correctly to `precision` significant digits.
Decimal roundTo(double v, int precision) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.*e", precision - 1, v);  // "d.ddde+XX"
    Decimal d;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') d.digits[d.count++] = *p;
    d.exp = *p == 'e' ? std::atoi(p + 1) : 0;
    return d;
}

template <typename T>
T readBack(const char* text) {
    if constexpr (sizeof(T) == sizeof(float)) return std::strtof(text, nullptr);
    else return std::strtod(text, nullptr);
}

template <typename T>
bool readsBack(const Decimal& d, T v) {
    char buf[48];
    int n = 0;
    for (int i = 0; i < d.count; ++i) buf[n++] = d.digits[i];
    std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "e%d", d.exp - (d.count - 1));
    return readBack<T>(buf) == v;
}

// The same digit count, one unit in the last place up or down (false when that changes the
// digit count, which then cannot be a shorter candidate).
bool step(Decimal& d, int dir) {
    int i = d.count - 1;
    if (dir > 0) {
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        if (i < 0) return false;
        ++d.digits[i];
    } else {
        while (i >= 0 && d.digits[i] == '0') d.digits[i--] = '9';
        if (i < 0 || (i == 0 && d.digits[0] == '1' && d.count > 1)) return false;
        --d.digits[i];
    }
    return d.digits[0] != '0';
}

// Shortest digits of a finite, positive value of type T.
template <typename T>
Decimal shortest(T v) {
    constexpr int kMax = sizeof(T) == sizeof(float) ? 9 : 17;
    // Fewer digits never read back when more do not, so the smallest count is found by
    // halving the range. The candidate for each count is the correctly rounded one, which is
    // the nearest of that length.
    int lo = 1, hi = kMax;
    while (lo < hi) {
        int mid = (lo + hi) / 2;
        if (readsBack(roundTo(static_cast<double>(v), mid), v)) hi = mid;
        else lo = mid + 1;
    }
    Decimal best = roundTo(static_cast<double>(v), lo);
    // At a power of two the values below lie closer than those above, so the nearest decimal
    // of one digit fewer can miss while its neighbour above still reads back.
    int e2 = 0;
    if (lo > 1 && std::frexp(v, &e2) == static_cast<T>(0.5)) {
        Decimal shorter = roundTo(static_cast<double>(v), lo - 1);
        for (int dir : {+1, -1}) {
            Decimal c = shorter;
            if (step(c, dir) && readsBack(c, v)) return c;
        }
    }
    // Trailing zeros are not digits of the shortest form.
    while (best.count > 1 && best.digits[best.count - 1] == '0') --best.count;
    return best;
}

template <typename T>
void appendValue(std::string& out, T v) {
    if (std::isnan(v)) {
        out += "nan";
        return;
    }
    if (std::signbit(v)) out += '-';
    if (std::isinf(v)) {
        out += "inf";
        return;
    }
    v = std::fabs(v);
    if (v == 0) {
        out += '0';
        return;
    }
    const Decimal d = shortest(v);
    const int n = d.count, e = d.exp;
    // Exponent form: d[.ddd]e+XX with at least two exponent digits.
    char expo[16];
    std::snprintf(expo, sizeof expo, "e%c%02d", e < 0 ? '-' : '+', e < 0 ? -e : e);
    const size_t sciLength = static_cast<size_t>(n) + (n > 1 ? 1 : 0) + std::strlen(expo);
    const size_t plainLength = e >= n - 1 ? static_cast<size_t>(e + 1)
                             : e >= 0     ? static_cast<size_t>(n + 1)
                                          : static_cast<size_t>(n + 1 - e);
    if (sciLength < plainLength) {
        out += d.digits[0];
        if (n > 1) {
            out += '.';
            out.append(d.digits + 1, static_cast<size_t>(n - 1));
        }
        out += expo;
    } else if (e >= n - 1) {
        // A whole number: its exact digits, which for the nearest value of this length is the
        // exact integer (beyond 2^53 the shortest digits padded with zeros would differ).
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.0f", static_cast<double>(v));
        out += buf;
    } else if (e >= 0) {
        out.append(d.digits, static_cast<size_t>(e + 1));
        out += '.';
        out.append(d.digits + e + 1, static_cast<size_t>(n - e - 1));
    } else {
        out += "0.";
        out.append(static_cast<size_t>(-e - 1), '0');
        out.append(d.digits, static_cast<size_t>(n));
    }
}

// Checks the grammar described in the header; copies the text for the C library.
template <typename T>
bool parseValue(std::string_view s, T& out) {
    size_t i = 0;
    if (i < s.size() && s[i] == '-') ++i;
    size_t digits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != s.size()) return false;
    std::string text(s);
    errno = 0;
    T v = readBack<T>(text.c_str());
    if (std::isinf(v)) return false;  // too large for T
    out = v;
    return true;
}

} // namespace

void appendShortest(std::string& out, double v) { appendValue(out, v); }
void appendShortest(std::string& out, float v) { appendValue(out, v); }

std::string formatShortest(double v) {
    std::string s;
    appendValue(s, v);
    return s;
}

std::string formatShortest(float v) {
    std::string s;
    appendValue(s, v);
    return s;
}

bool parseNumber(std::string_view text, double& out) { return parseValue(text, out); }
bool parseNumber(std::string_view text, float& out) { return parseValue(text, out); }

} // namespace engine
