// The portable number text must write exactly what the native std::to_chars writes (the web
// build has no floating-point to_chars) and read back what it wrote.
#include "platform/core/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace {

// Without a precision, to_chars writes the shortest text that reads back to the same value. The
// template keeps a float in the float overload, so 0.1f gives 0.1 rather than the longer digits of
// its double value.
template <typename T>
std::string reference(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars adds no terminating zero, so the end comes from r.ptr.
    return std::string(buf, r.ptr);
}

// Counts mismatches and keeps the first few for the message.
struct Tally {
    long checked = 0, wrong = 0;
    std::string examples;
    template <typename T>
    void check(T v) {
        // Random bits also form infinities and NaNs; a NaN never equals itself, so it would count
        // as a failed read back.
        if (!std::isfinite(v)) return;
        ++checked;
        const std::string want = reference(v), got = engine::formatShortest(v);
        T back{};
        // The sign is compared apart because -0.0 == 0.0 holds.
        const bool reads = engine::parseNumber(got, back) && (back == v) && (std::signbit(back) == std::signbit(v));
        if (want == got && reads) return;
        if (++wrong <= 8) examples += "  to_chars '" + want + "' ours '" + got + "'" + (reads ? "" : " (does not read back)") + "\n";
    }
};

TEST(NumberText, WritesWhatToCharsWritesForDoublesAndFloats) {
    Tally t;
    std::mt19937_64 rng(20261224);
    // Random bit patterns cover every exponent; the rest are the values games use.
    for (int i = 0; i < 300000; ++i) {
        const uint64_t bits = rng();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        t.check(d);
        const uint32_t fbits = static_cast<uint32_t>(bits >> 17);
        float f;
        std::memcpy(&f, &fbits, sizeof f);
        t.check(f);
    }
    // Runs from the smallest subnormal double to the highest exponent; nextafter gives the
    // neighbour just below each power.
    for (int e = -1074; e <= 1023; ++e) {
        t.check(std::ldexp(1.0, e));  // powers of two: the uneven rounding interval
        t.check(std::nextafter(std::ldexp(1.0, e), 0.0));
    }
    for (int e = -149; e <= 127; ++e) t.check(std::ldexp(1.0f, e));
    for (int i = -20000; i <= 20000; ++i) {
        t.check(static_cast<double>(i));
        t.check(i / 100.0);
        t.check(i / 100.0f);
        t.check(i * 0.001f);
        t.check(static_cast<float>(i) * 1e7f);  // large whole floats: exact digits in plain form
    }
    // to_chars picks the shorter of plain and scientific form, and these values cross the switch
    // points: 1e5 becomes 1e+05, five characters against the six of 100000.
    for (int e = -30; e <= 30; ++e) {
        t.check(std::pow(10.0, e));
        t.check(static_cast<float>(std::pow(10.0, e)));
        t.check(1.5 * std::pow(10.0, e));
        t.check(123456789.0 * std::pow(10.0, e));
    }
    // The long whole number is 2^53 + 1, which no double holds, so it arrives as 2^53. The others
    // are the two zeros and the largest, smallest subnormal and smallest normal values.
    for (double d : {0.0, -0.0, 9007199254740993.0, 1.7976931348623157e308, 5e-324, 2.2250738585072014e-308})
        t.check(d);
    for (float f : {0.0f, -0.0f, 3.4028235e38f, 1e-45f, 1.17549435e-38f, 16777217.0f}) t.check(f);
    EXPECT_EQ(t.wrong, 0) << t.wrong << " of " << t.checked << " values differ:\n" << t.examples;
}

TEST(NumberText, WritesNonFiniteValuesAsWords) {
    EXPECT_EQ(engine::formatShortest(std::numeric_limits<double>::infinity()), "inf");
    EXPECT_EQ(engine::formatShortest(-std::numeric_limits<float>::infinity()), "-inf");
    EXPECT_EQ(engine::formatShortest(std::numeric_limits<double>::quiet_NaN()), "nan");
}

TEST(NumberText, ReadsTheFromCharsGrammarOnly) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    };
    // The words inf and nan are refused, so what formatShortest writes for them does not read
    // back. 1e999 is well formed but beyond a double, and is refused rather than turned into
    // infinity.
    const Case cases[] = {
        {"0", true, 0},          {"-0", true, -0.0},     {"12", true, 12},       {"1.5", true, 1.5},
        {".5", true, 0.5},       {"5.", true, 5},        {"-2.5e3", true, -2500}, {"1E-2", true, 0.01},
        {"1e+2", true, 100},     {"0.1", true, 0.1},     {"", false, 0},         {"-", false, 0},
        {".", false, 0},         {"+1", false, 0},       {" 1", false, 0},       {"1 ", false, 0},
        {"1e", false, 0},        {"1e+", false, 0},      {"0x10", false, 0},     {"inf", false, 0},
        {"nan", false, 0},       {"1,5", false, 0},      {"1e999", false, 0},    {"--1", false, 0},
    };
    for (const Case& c : cases) {
        double d = 42;
        EXPECT_EQ(engine::parseNumber(c.text, d), c.ok) << "'" << c.text << "'";
        if (c.ok) {
            EXPECT_EQ(d, c.value) << c.text;
            EXPECT_EQ(std::signbit(d), std::signbit(c.value)) << c.text;
        } else {
            EXPECT_EQ(d, 42) << "a refused text must leave the output alone: " << c.text;
        }
    }
    // A float is rounded once, from the text, not through a double.
    float f = 0;
    // This lies 1e-32 above 1 + 2^-24, the midpoint between 1 and the next float. As a double it
    // would land on the midpoint, and the tie would then go to the even neighbour, 1; read
    // directly it rounds up.
    ASSERT_TRUE(engine::parseNumber("1.00000005960464477539062500000001", f));
    EXPECT_EQ(f, std::nextafter(1.0f, 2.0f));
    EXPECT_FALSE(engine::parseNumber("1e39", f)) << "too large for a float";
}

} // namespace
