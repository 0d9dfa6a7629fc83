/*
 * Checks the writing side of the JSON code: number text, string escaping, the call-by-call
 * JsonWriter, and writeJson for whole trees. Most tests compare the output with exact text, so
 * they fix its format and not only its meaning. Number and escape tests also read the text back,
 * with std::from_chars or parseJson, to show that nothing was lost. Non-finite numbers and wrong
 * JsonWriter calls are logged, and the log counters are shared by the whole program, so tests that
 * count messages reset them first through QuietLog.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "platform/core/log.h"
#include "platform/json/json.h"

namespace {

using engine::formatDouble;
using engine::formatFloat;
using engine::JsonWriter;
using engine::parseJson;
using engine::writeJson;

// Silences the console and resets the counters for tests that provoke log lines.
struct QuietLog {
    // Has to be a named local, since a temporary would be destroyed at once and turn the console
    // back on before the test's first call.
    QuietLog() {
        engine::Log::setConsoleEnabled(false);
        engine::Log::resetCounts();
    }
    // Runs on an early return from a failed ASSERT as well, so later tests get their console
    // output back. The counters are left as they are.
    ~QuietLog() { engine::Log::setConsoleEnabled(true); }
};

// Reads the entire string as a float. from_chars stops at the first character it cannot use, so
// the end pointer is compared as well: "1.5x" would otherwise pass as 1.5. After a failed
// conversion v is still 0.
float readFloat(const std::string& s) {
    float v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    EXPECT_EQ(r.ec, std::errc()) << s;
    EXPECT_EQ(r.ptr, s.data() + s.size()) << s;
    return v;
}

// Separate from readFloat because from_chars rounds to the type it is given; reading as float
// would lose digits of a double.
double readDouble(const std::string& s) {
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    EXPECT_EQ(r.ec, std::errc()) << s;
    EXPECT_EQ(r.ptr, s.data() + s.size()) << s;
    return v;
}

struct FloatCase {
    float v;
    const char* text;
};

TEST(JsonNumbers, FloatText) {
    // The text is the shortest that reads back as the same float, so 0.1f is "0.1" without the
    // further digits of its stored value. Fixed notation wins when it is no longer than the
    // exponent form: 0.001 ties with 1e-03 and stays fixed, while 2.5e-05 is one character shorter
    // than 0.000025.
    const FloatCase cases[] = {
        {0.1f, "0.1"},
        {100.0f, "100"},
        {1.0f, "1"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {-1.5f, "-1.5"},
        {0.3f, "0.3"},
        {0.001f, "0.001"},
        {2.5e-5f, "2.5e-05"},
        {123456.79f, "123456.79"},
        {16777216.0f, "16777216"},
        {123456792.0f, "123456792"},
        {1e20f, "1e+20"},
        {3.4028235E+38f, "3.4028235e+38"},
        {FLT_MIN, "1.1754944e-38"},
        {1E-45f, "1e-45"},
        {-1E-45f, "-1e-45"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatFloat(c.v), c.text);
        // Compares bits because == calls -0.0 and 0.0 equal and would miss a lost sign.
        EXPECT_EQ(std::bit_cast<uint32_t>(readFloat(formatFloat(c.v))), std::bit_cast<uint32_t>(c.v)) << c.text;
    }
}

TEST(JsonNumbers, FloatExtremesKeepTheirBits) {
    for (const float v : {3.4028235E+38f, -3.4028235E+38f, 1E-45f, FLT_MIN, -0.0f, FLT_EPSILON, 0.1f}) {
        const std::string text = formatFloat(v);
        EXPECT_EQ(std::bit_cast<uint32_t>(readFloat(text)), std::bit_cast<uint32_t>(v)) << text;
    }
    EXPECT_TRUE(std::signbit(readFloat(formatFloat(-0.0f))));
}

TEST(JsonNumbers, NonFiniteIsNull) {
    EXPECT_EQ(formatFloat(std::numeric_limits<float>::quiet_NaN()), "null");
    EXPECT_EQ(formatFloat(std::numeric_limits<float>::infinity()), "null");
    EXPECT_EQ(formatFloat(-std::numeric_limits<float>::infinity()), "null");
    EXPECT_EQ(formatDouble(std::numeric_limits<double>::quiet_NaN()), "null");
    EXPECT_EQ(formatDouble(-std::numeric_limits<double>::infinity()), "null");

    // Created only now so that it zeroes the counters after the calls above, leaving just the
    // writer's messages to be counted below.
    const QuietLog quiet;
    JsonWriter w;
    w.beginArray();
    w.value(std::numeric_limits<float>::quiet_NaN());
    w.value(std::numeric_limits<double>::infinity());
    w.value(1.5f);
    w.endArray();
    EXPECT_EQ(w.str(), "[null,null,1.5]");
    // One warning each for the NaN and the infinity. They are not errors: the document is still
    // well formed and complete.
    EXPECT_EQ(engine::Log::warningCount(), 2);
    EXPECT_EQ(engine::Log::errorCount(), 0);
    EXPECT_TRUE(w.complete());
}

// Deterministic sweep over bit patterns: text -> from_chars gives the same bits, and so does
// the game's path (parseJson stores a double, the reader narrows it to float).
TEST(JsonNumbers, FloatRoundTripSweep) {
    // The state is both the generator and the float's bit pattern. Unsigned overflow wraps by
    // definition and the seed is fixed, so a failure can be repeated.
    uint32_t state = 12345u;
    int checked = 0;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1664525u + 1013904223u;
        const float v = std::bit_cast<float>(state);
        if (!std::isfinite(v)) continue;
        const std::string text = formatFloat(v);
        ASSERT_EQ(std::bit_cast<uint32_t>(readFloat(text)), state) << text;
        const auto parsed = parseJson(text);
        ASSERT_TRUE(parsed.ok) << text << ": " << parsed.error;
        // Tests rounding twice, first to double and then to float. Text without a decimal point,
        // such as "100", is stored as an integer, and get<double> converts that too.
        ASSERT_EQ(std::bit_cast<uint32_t>(static_cast<float>(parsed.value.get<double>())), state) << text;
        ++checked;
    }
    // Keeps the sweep from passing with most values skipped. About one bit pattern in 256 is
    // infinite or NaN, so roughly 78 of the 20000 should drop out.
    EXPECT_GT(checked, 19000);
}

struct DoubleCase {
    double v;
    const char* text;
};

TEST(JsonNumbers, DoubleText) {
    // 0.1 + 0.2 needs all 17 digits to be told apart from 0.3, and 5e-324 is the smallest positive
    // double. 1e15 takes the exponent form because 1e+15 is shorter than its 16 digits.
    const DoubleCase cases[] = {
        {0.1, "0.1"},
        {100.0, "100"},
        {-0.0, "-0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {1e300, "1e+300"},
        {5e-324, "5e-324"},
        {DBL_MIN, "2.2250738585072014e-308"},
        {DBL_MAX, "1.7976931348623157e+308"},
        {123456789012.0, "123456789012"},
        {9007199254740992.0, "9007199254740992"},
        {1e15, "1e+15"},
        {1e21, "1e+21"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatDouble(c.v), c.text);
        EXPECT_EQ(std::bit_cast<uint64_t>(readDouble(formatDouble(c.v))), std::bit_cast<uint64_t>(c.v)) << c.text;
    }
}

TEST(JsonNumbers, DoubleRoundTripSweep) {
    uint64_t state = 987654321ull;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double v = std::bit_cast<double>(state);
        if (!std::isfinite(v)) continue;
        const std::string text = formatDouble(v);
        ASSERT_EQ(std::bit_cast<uint64_t>(readDouble(text)), state) << text;
        const auto parsed = parseJson(text);
        ASSERT_TRUE(parsed.ok) << text << ": " << parsed.error;
        ASSERT_EQ(std::bit_cast<uint64_t>(parsed.value.get<double>()), state) << text;
    }
}

TEST(JsonNumbers, IntegersExact) {
    // The argument types differ on purpose, so that each width and signedness finds a suitable
    // overload. The 64-bit limits would lose their last digits if they were written by way of a
    // double.
    JsonWriter w;
    w.beginArray();
    w.value(std::numeric_limits<int64_t>::min());
    w.value(std::numeric_limits<int64_t>::max());
    w.value(std::numeric_limits<uint64_t>::max());
    w.value(std::numeric_limits<int32_t>::min());
    w.value(std::numeric_limits<uint32_t>::max());
    w.value(0);
    w.value(static_cast<long long>(-7));
    w.value(static_cast<unsigned short>(65535));
    w.value(static_cast<size_t>(12));
    w.endArray();
    const std::string expected = "[-9223372036854775808,9223372036854775807,18446744073709551615,-2147483648,"
                                 "4294967295,0,-7,65535,12]";
    EXPECT_EQ(w.str(), expected);

    const auto parsed = parseJson(expected);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.value[0].get<int64_t>(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(parsed.value[2].get<uint64_t>(), std::numeric_limits<uint64_t>::max());
    // Getting the same text again shows that the parsed tree holds these numbers as integers.
    EXPECT_EQ(writeJson(parsed.value), expected);
}

struct EscapeCase {
    std::string in;
    const char* out;
};

TEST(JsonEscape, Table) {
    const EscapeCase cases[] = {
        {"plain", R"("plain")"},
        {"", R"("")"},
        {"a\"b", R"("a\"b")"},
        {"back\\slash", R"("back\\slash")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\0", 1), R"("\u0000")"},
        {"\x01", R"("\u0001")"},
        {"\x0b", R"("\u000B")"},
        {"\x1a", R"("\u001A")"},
        {"\x1f", R"("\u001F")"},
        {"\x7f", "\"\x7f\""},
        {"a/b", R"("a/b")"},
        {"</script>", R"("</script>")"},
        {"caf\xC3\xA9 \xF0\x9F\x8F\x83", "\"caf\xC3\xA9 \xF0\x9F\x8F\x83\""},
        {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},
        {std::string("x\0y", 3), R"("x\u0000y")"},
    };
    for (const auto& c : cases) {
        std::string out;
        engine::appendJsonString(out, c.in);
        EXPECT_EQ(out, c.out);
        JsonWriter w;
        // The string_view carries the length, so the cases with an embedded NUL are written in
        // full. A const char* would end at the NUL.
        w.value(std::string_view(c.in));
        EXPECT_EQ(w.str(), c.out);
    }
}

TEST(JsonEscape, EveryByteReadsBack) {
    std::string all;
    for (int i = 1; i < 128; ++i) all += static_cast<char>(i);
    // Added separately from the loop, as a char, since appending the literal "\0" would add
    // nothing. Bytes from 0x80 up appear only as a full UTF-8 sequence, because parseJson rejects
    // them alone.
    all += '\0';
    all += "\xC3\xA9";
    std::string out;
    engine::appendJsonString(out, all);
    const auto parsed = parseJson(out);
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.value.get<std::string>(), all);
}

TEST(JsonEscape, KeysAreEscapedToo) {
    JsonWriter w;
    w.beginObject();
    w.key("a\"\n");
    w.value(1);
    w.endObject();
    EXPECT_EQ(w.str(), R"({"a\"\n":1})");
}

// Shared by the compact and indented tests, so their expected texts differ in whitespace alone. In
// an object each key comes right before its value, and each begin has its matching end.
void writeSample(JsonWriter& w) {
    w.beginObject();
    w.key("a");
    w.value(1);
    w.key("b");
    w.beginArray();
    w.value(1);
    w.value(2);
    w.endArray();
    w.key("name");
    w.value("Zoraz");
    w.key("speed");
    w.value(0.1f);
    w.key("on");
    w.value(true);
    w.key("none");
    w.null();
    w.key("emptyObject");
    w.beginObject();
    w.endObject();
    w.key("emptyArray");
    w.beginArray();
    w.endArray();
    w.key("nested");
    w.beginArray();
    w.beginObject();
    w.key("x");
    w.value(2.5);
    w.endObject();
    // Counts as one array element, so the writer puts the comma before it, but the text itself is
    // copied as given: the indented output keeps it on one line without a space after the colon.
    w.raw(R"({"pre":"made"})");
    w.endArray();
    w.endObject();
}

TEST(JsonWriterShape, CompactHasNoWhitespace) {
    JsonWriter w;
    writeSample(w);
    EXPECT_EQ(w.str(), R"({"a":1,"b":[1,2],"name":"Zoraz","speed":0.1,"on":true,"none":null,)"
                       R"("emptyObject":{},"emptyArray":[],"nested":[{"x":2.5},{"pre":"made"}]})");
    EXPECT_TRUE(w.ok());
    EXPECT_TRUE(w.complete());
}

TEST(JsonWriterShape, Indented) {
    // The default step is four spaces. Empty objects and arrays stay on one line, and no newline
    // follows the last brace.
    JsonWriter w(true);
    writeSample(w);
    EXPECT_EQ(w.str(), R"({
    "a": 1,
    "b": [
        1,
        2
    ],
    "name": "Zoraz",
    "speed": 0.1,
    "on": true,
    "none": null,
    "emptyObject": {},
    "emptyArray": [],
    "nested": [
        {
            "x": 2.5
        },
        {"pre":"made"}
    ]
})");
    EXPECT_TRUE(w.complete());
}

TEST(JsonWriterShape, IndentWidth) {
    JsonWriter w(true, 2);
    w.beginArray();
    w.beginArray();
    w.value(1);
    w.endArray();
    w.endArray();
    // Each level adds two spaces, so the 1, inside two arrays, is indented by four.
    EXPECT_EQ(w.str(), "[\n  [\n    1\n  ]\n]");
}

TEST(JsonWriterShape, TopLevelScalarsAndEmpty) {
    JsonWriter a(true);
    a.value("text");
    EXPECT_EQ(a.str(), "\"text\"");
    JsonWriter b(true);
    b.beginObject();
    b.endObject();
    EXPECT_EQ(b.str(), "{}");
    JsonWriter c;
    // Nothing has been written yet, so there is no document to be complete, although no call was
    // wrong either.
    EXPECT_FALSE(c.complete());
    c.value(static_cast<const char*>(nullptr));
    EXPECT_EQ(c.str(), "null");
    EXPECT_TRUE(c.complete());
}

TEST(JsonWriterShape, StringLiteralIsNotBool) {
    JsonWriter w;
    // A literal turns into a pointer, and C++ prefers converting that to bool over building a
    // string_view. Without an overload for const char* this would write true.
    w.value("yes");
    EXPECT_EQ(w.str(), "\"yes\"");
}

TEST(JsonWriterMisuse, IsLoggedAndIgnored) {
    const QuietLog quiet;
    {
        JsonWriter w;
        w.beginObject();
        w.value(1);  // no key
        w.key("a");
        w.key("b");  // two keys
        w.value(2);
        w.endArray();  // wrong end
        w.endObject();
        // The value without a key, the second key and the wrong end are dropped, so 2 goes to "a".
        // Later correct calls do not clear the mistake: ok and complete stay false even though the
        // braces balance.
        EXPECT_EQ(w.str(), R"({"a":2})");
        EXPECT_FALSE(w.ok());
        EXPECT_FALSE(w.complete());
        EXPECT_EQ(engine::Log::errorCount(), 3);
    }
    // The counters belong to the log and not to the writer, so a new writer does not start them
    // from zero.
    engine::Log::resetCounts();
    {
        JsonWriter w;
        w.beginArray();
        w.key("a");  // key in an array
        w.endArray();
        w.value(1);  // second top-level value
        w.endArray();  // nothing open
        EXPECT_EQ(w.str(), "[]");
        EXPECT_FALSE(w.ok());
        EXPECT_EQ(engine::Log::errorCount(), 3);
    }
    engine::Log::resetCounts();
    {
        JsonWriter w;
        w.beginObject();
        w.key("a");
        w.endObject();  // member without value
        // The end is refused while a key waits for its value, which leaves the object open and the
        // text unfinished.
        EXPECT_EQ(w.str(), R"({"a":)");
        EXPECT_EQ(engine::Log::errorCount(), 1);
    }
}

TEST(WriteJson, ParsedTreeCompactAndIndented) {
    const auto parsed = parseJson(R"({"z":[1,2.5,"s",null,true,{}],"a":{"k":-3},"m":[]})");
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // nlohmann::json keeps object members sorted by key, so z, a, m in the source come out as a,
    // m, z. Array order is kept.
    EXPECT_EQ(writeJson(parsed.value), R"({"a":{"k":-3},"m":[],"z":[1,2.5,"s",null,true,{}]})");
    EXPECT_EQ(writeJson(parsed.value, true), R"({
    "a": {
        "k": -3
    },
    "m": [],
    "z": [
        1,
        2.5,
        "s",
        null,
        true,
        {}
    ]
})");
}

TEST(WriteJson, RealsUseShortestText) {
    nlohmann::json v = nlohmann::json::array({0.1, 100.0, 1e300, 5e-324, -0.0, static_cast<double>(0.1f)});
    // The tree stores a double, so 0.1f widened to double needs the digits of that double and no
    // longer prints as 0.1.
    EXPECT_EQ(writeJson(v), "[0.1,100,1e+300,5e-324,-0,0.10000000149011612]");
}

TEST(WriteJson, NonFiniteInTreeIsNull) {
    const QuietLog quiet;
    nlohmann::json v = nlohmann::json::array({std::numeric_limits<double>::quiet_NaN(), 1});
    EXPECT_EQ(writeJson(v), "[null,1]");
}

TEST(WriteJson, DeepTreeDoesNotRecurse) {
    nlohmann::json v = 0;
    for (int i = 0; i < 100000; ++i) {
        nlohmann::json outer = nlohmann::json::array();
        // Moving hands the tree over without walking it. A copy would go through all the levels
        // built so far on each round.
        outer.push_back(std::move(v));
        v = std::move(outer);
    }
    const std::string text = writeJson(v);
    // 100000 opening brackets, the 0 and 100000 closing brackets.
    EXPECT_EQ(text.size(), 200001u);
    EXPECT_EQ(text.substr(0, 3), "[[[");
    EXPECT_EQ(text.substr(text.size() - 3), "]]]");
}

TEST(WriteJson, BinaryAsByteArray) {
    const nlohmann::json v = nlohmann::json::binary({1, 2, 255});
    // JSON has no binary type, so the bytes are written as unsigned numbers: 255 must not come out
    // as -1.
    EXPECT_EQ(writeJson(v), "[1,2,255]");
}

} // namespace
