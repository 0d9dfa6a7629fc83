/*
 * Checks the JSON reader through the ok, value and error of its results. Text goes straight to
 * parseJson, or the JsonFile fixture first writes it to a temporary folder and parseJsonFile reads
 * it back, with the path expected in its errors. Malformed text must give a null value and a
 * printable message with a position, never an exception. The limits in JsonLimits are tested at
 * their edges, size being checked ahead of nesting depth. The one state kept outside a test body
 * or fixture is the pause counter, which has to be reset before each parse it measures.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <unistd.h>

#include "json_fixture.h"
#include "platform/json/json.h"

namespace {

using engine::JsonLimits;
using engine::JsonParseResult;
using engine::parseJson;
using engine::parseJsonFile;

// Every failure carries a position in our "line L column C" form.
bool hasPosition(const std::string& error) {
    return error.find("line ") != std::string::npos && error.find(" column ") != std::string::npos;
}

// True when s is valid UTF-8 (error text must be printable in logs and on screen).
bool isValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the sequence length: 0xC3 >> 5 is 0x6, so 2 bytes, and
        // 0xE2 >> 4 is 0xE, so 3. A continuation byte in lead position, such as 0x80, matches no
        // pattern and gives 0, which the next line rejects.
        size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // This must come before the inner loop, which reads s[i + k] without a bounds check of its
        // own. Rejecting 0 here also guarantees that i moves forward on each round.
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        }
        i += len;
    }
    return true;
}

TEST(JsonParse, ValuesAndTypes) {
    const JsonParseResult r = parseJson(R"({"name":"Zoraz","lives":3,"speed":1.5,"on":true,"off":false,"none":null,
        "list":[1,-2,3.25],"big":18446744073709551615,"min":-9223372036854775808,"max":9223372036854775807})");
    // An ASSERT, because the lookups below need an object: r is const, so operator[] cannot add a
    // missing key and throws on a null value.
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.error.empty());
    EXPECT_EQ(r.value["name"], "Zoraz");
    EXPECT_TRUE(r.value["lives"].is_number_integer());
    EXPECT_EQ(r.value["lives"].get<int>(), 3);
    EXPECT_TRUE(r.value["speed"].is_number_float());
    EXPECT_EQ(r.value["speed"].get<double>(), 1.5);
    EXPECT_EQ(r.value["on"], true);
    EXPECT_EQ(r.value["off"], false);
    EXPECT_TRUE(r.value["none"].is_null());
    EXPECT_EQ(r.value["list"].size(), 3u);
    // 18446744073709551615 is 2^64 - 1, too big for int64_t, so it has to be held as an unsigned
    // integer; going through a double would round it to 2^64.
    EXPECT_EQ(r.value["big"].get<uint64_t>(), std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(r.value["min"].get<int64_t>(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(r.value["max"].get<int64_t>(), std::numeric_limits<int64_t>::max());
}

TEST(JsonParse, TopLevelScalarsAndWhitespace) {
    // A document need not be an object or array. 1e-400 is too small for a double but is still
    // accepted, whereas a number too large, such as 1e999, is an error.
    for (const char* text : {"0", "-1", "\"x\"", "true", "null", " \t\r\n[ 1 , 2 ]\n ", "1e-400"}) {
        const JsonParseResult r = parseJson(text);
        EXPECT_TRUE(r.ok) << text << ": " << r.error;
    }
}

TEST(JsonParse, DuplicateKeyLastWins) {
    const JsonParseResult r = parseJson(R"({"a":1,"a":2})");
    ASSERT_TRUE(r.ok) << r.error;
    // The second "a" replaces the first instead of adding a member, so the size stays 1.
    EXPECT_EQ(r.value.size(), 1u);
    EXPECT_EQ(r.value["a"], 2);
}

// Valid text gives the tree nlohmann's own parser gives, value types included, both where our
// reader takes the text itself and where it leaves a number to nlohmann (out of range of a
// double's normal values) and the whole text is read again.
TEST(JsonParse, SameTreeAsNlohmann) {
    // Several integers straddle a type limit: 18446744073709551615 still fits uint64_t, while
    // 18446744073709551616 has to become a double, as does -9223372036854775809, one below the
    // int64_t minimum. sameTree compares the types too, so a value kept in the wrong kind of
    // number fails even if it is numerically equal.
    const char* const cases[] = {
        "0", "-0", "-0.0", "0.0", "1E+2", "1e-2", "-12.5e3", "0.1e-2", "123456789012345678901234567890",
        "18446744073709551615", "18446744073709551616", "9223372036854775807", "-9223372036854775808",
        "-9223372036854775809", "1e-400", "[1, 2.5, 1e-400, -3]", "4.9406564584124654e-324", "1.7976931348623157e308",
        "\"\"", R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u0041\u00e9\u20AC\uD83D\uDE00\u0000x")",
        "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"", "\"a string longer than the short-string buffer\"",
        "{}", "[]", "[[],{},[[]]]", " \t\r\n{ \"a\" : [ 1 , { } ] , \"b\":null } \n",
        R"({"k":1,"k":{"x":true},"j":[false,null]})", R"({"\u006b":1,"k":2})", "\xEF\xBB\xBF[true]",
        R"({"objects":[{"name":"Gate","components":[{"type":"Transform","position":[0,1.5,-2]}]}]})",
    };
    for (const char* text : cases) {
        const JsonParseResult r = parseJson(text);
        ASSERT_TRUE(r.ok) << text << ": " << r.error;
        EXPECT_TRUE(sameTree(r.value, nlohmann::json::parse(text))) << text << " gave " << r.value.dump();
    }
}

TEST(JsonParse, UnicodeEscapes) {
    const JsonParseResult r = parseJson(R"(["\u00e9\ud834\udd1e\u0000\/"])");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value[0].get<std::string>(), std::string("\xC3\xA9\xF0\x9D\x84\x9E\0/", 8));
}

// One rejected input with a label for the failure output. The text is a std::string so that it can
// hold a NUL byte, which requires building it with an explicit length.
struct Malformed {
    const char* what;
    std::string text;
};

TEST(JsonParse, MalformedInputsFailWithPosition) {
    const Malformed cases[] = {
        {"empty", ""},
        {"only whitespace", "  \n "},
        {"truncated object", R"({"Level":)"},
        {"truncated key", R"({"Lev)"},
        {"unclosed array", "[1,2"},
        {"unclosed object", R"({"a":1)"},
        {"trailing garbage", "[1,2] x"},
        {"two values", "1 2"},
        {"trailing comma in array", "[1,]"},
        {"trailing comma in object", R"({"a":1,})"},
        {"missing colon", R"({"a" 1})"},
        {"missing comma", "[1 2]"},
        {"non-string key", "{1:2}"},
        {"single quotes", "['a']"},
        {"leading zero", "01"},
        {"bare dot", ".5"},
        {"dot without digits", "1."},
        {"plus sign", "+1"},
        {"hex number", "0x10"},
        {"NaN", "NaN"},
        {"Infinity", "[Infinity]"},
        {"truncated literal", "tru"},
        {"wrong literal case", "True"},
        {"raw newline in string", "[\"a\nb\"]"},
        {"raw tab in string", "[\"a\tb\"]"},
        {"unterminated string", "\"abc"},
        {"bad escape", R"(["\x41"])"},
        {"short unicode escape", R"(["\u12"])"},
        {"lone high surrogate", R"(["\ud800"])"},
        {"lone low surrogate", R"(["\udc00"])"},
        {"line comment", "// note\n1"},
        {"block comment", "/* note */ 1"},
        {"extra close", R"({"a":1}})"},
        {"close only", "]"},
        {"mismatched close", "[1}"},
        {"number overflow", "[1e999]"},
        {"negative overflow", "[-1e999]"},
        {"invalid UTF-8 in string", "[\"\xFF\"]"},
        {"overlong UTF-8 in string", "[\"\xC0\xAF\"]"},
        {"UTF-8 surrogate in string", "[\"\xED\xA0\x80\"]"},
        {"truncated UTF-8 in string", "[\"\xE2\x82\"]"},
        {"non-ASCII outside strings", "[\xC3\xA9]"},
        {"NUL byte", std::string("[1,\0 2]", 7)},
        {"NUL after a value", std::string("123\0", 4)},  // nlohmann alone takes NUL for the end
        {"NUL and garbage after a value", std::string("[1]\0xyz", 7)},
        {"NUL in a string", std::string("[\"a\0\"]", 6)},
        {"NUL after a backslash", std::string("[\"a\\\0\"]", 7)},
        {"BOM only", "\xEF\xBB\xBF"},
        {"broken BOM", "\xEF\xBB{}"},
        {"two BOMs", "\xEF\xBB\xBF\xEF\xBB\xBF{}"},
        {"UTF-16 BOM", "\xFF\xFE[\0]\0"},
    };
    for (const auto& c : cases) {
        JsonParseResult r;
        // The result is declared outside the macro so that the checks below can still read it. Bad
        // input has to come back as a result, since a thrown exception would fail the test here.
        ASSERT_NO_THROW(r = parseJson(c.text)) << c.what;
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(r.error.empty()) << c.what;
        EXPECT_TRUE(hasPosition(r.error)) << c.what << ": " << r.error;
        // Some inputs hold broken UTF-8, such as a lone 0xFF. A message that quotes the input must
        // not carry those bytes over as they are.
        EXPECT_TRUE(isValidUtf8(r.error)) << c.what << ": " << r.error;
        // No partly built tree may be left behind: "[1,2" has two good elements but still gives
        // null.
        EXPECT_TRUE(r.value.is_null()) << c.what;
    }
}

// The position is searched for as a fragment of the message, so the wording around it may change
// without breaking these cases.
struct Located {
    std::string text;
    const char* position;
};

TEST(JsonParse, ErrorPositions) {
    const Located cases[] = {
        {R"({"Level":)", "line 1 column 10"},  // one past the end: input ended there
        {"[1,2] x", "line 1 column 7"},
        {"[1,\n  2,,]", "line 2 column 5"},
        {"{\n  \"a\": 1,\n  \"b\": tru\n}", "line 3 column 11"},  // where the lexer gave up on `tru`
        {"[\"\xC3\xA9\", x]", "line 1 column 7"},   // columns count characters, not bytes
        {"\xEF\xBB\xBF[1,]", "line 1 column 4"},     // a BOM takes no column
        {"[1e999]", "line 1 column 2"},              // a number overflow points at the number
        {std::string("{}\n \0", 5), "line 2 column 2"},
        {"\r\n[\r\n 1,\r\n ]", "line 4 column 2"},
    };
    for (const auto& c : cases) {
        const JsonParseResult r = parseJson(c.text);
        ASSERT_FALSE(r.ok) << c.text;
        EXPECT_NE(r.error.find(c.position), std::string::npos) << "want " << c.position << ", got: " << r.error;
    }
}

TEST(JsonParse, ErrorReasons) {
    EXPECT_NE(parseJson(R"({"Level":)").error.find("unexpected end of input"), std::string::npos);
    EXPECT_NE(parseJson("[1e999]").error.find("number overflow"), std::string::npos);
    EXPECT_NE(parseJson("[\"\xFF\"]").error.find("UTF-8"), std::string::npos);
    EXPECT_NE(parseJson(std::string("123\0", 4)).error.find("NUL byte"), std::string::npos);
    // nlohmann's exception prefix is not shown.
    EXPECT_EQ(parseJson("[1,]").error.find("json.exception"), std::string::npos) << parseJson("[1,]").error;
}

TEST(JsonParse, ByteOrderMarkAccepted) {
    const JsonParseResult r = parseJson("\xEF\xBB\xBF{\"a\":1}");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value["a"], 1);
}

// Builds depth arrays inside one another around the leaf, so nested(2) is "[[0]]". The text is
// balanced, which leaves the depth limit as the only reason for rejecting it when the leaf is
// valid.
std::string nested(int depth, const char* leaf = "0") {
    return std::string(static_cast<size_t>(depth), '[') + leaf + std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonDepth, SixtyFourLevelsAcceptedSixtyFiveRejected) {
    const JsonParseResult ok = parseJson(nested(64));
    EXPECT_TRUE(ok.ok) << ok.error;
    const JsonParseResult deep = parseJson(nested(65));
    ASSERT_FALSE(deep.ok);
    // The position is that of the bracket that goes over the limit. All brackets are on one line,
    // so the 65th is in column 65.
    EXPECT_EQ(deep.error, "nesting deeper than 64 levels at line 1 column 65");
}

TEST(JsonDepth, ObjectsCountToo) {
    std::string text;
    // Even levels open an object and odd ones an array, 33 and 32 of them for 65 levels. The
    // closing loop runs from 64 down to 0 so that each closer matches its opener.
    for (int i = 0; i < 65; ++i) text += (i % 2 == 0) ? "{\"k\":" : "[";
    text += "0";
    for (int i = 64; i >= 0; --i) text += (i % 2 == 0) ? "}" : "]";
    const JsonParseResult r = parseJson(text);
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find("nesting deeper than 64 levels"), std::string::npos) << r.error;
    JsonLimits more;
    more.maxDepth = 65;
    // The same text passes once the limit is 65, which shows that depth alone caused the rejection
    // above.
    EXPECT_TRUE(parseJson(text, more).ok);
}

TEST(JsonDepth, SiblingsDoNotAddUp) {
    std::string text = "[";
    // The outer array plus 63 inner ones is exactly 64 levels. A depth count that did not go down
    // at closing brackets would already fail at the second sibling.
    for (int i = 0; i < 1000; ++i) text += (i ? "," : "") + nested(63);
    text += "]";
    const JsonParseResult r = parseJson(text);
    EXPECT_TRUE(r.ok) << r.error;
}

TEST(JsonDepth, HugeNestingFailsFastWithoutCrash) {
    const std::string text(100000, '[');
    const auto start = std::chrono::steady_clock::now();
    const JsonParseResult r = parseJson(text);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "nesting deeper than 64 levels at line 1 column 65");
    // The pre-scan stops at the 65th bracket; generous bound for sanitizer builds on CI.
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 1000);

    // Balanced this time, so the rejection cannot come from a missing closing bracket. The objects
    // below check the same depth with braces.
    const std::string closed = nested(100000);
    EXPECT_FALSE(parseJson(closed).ok);
    const std::string objects = [] {
        std::string s;
        for (int i = 0; i < 100000; ++i) s += "{\"a\":";
        return s;
    }();
    EXPECT_FALSE(parseJson(objects).ok);
}

TEST(JsonDepth, BracketsInStringsAreNotCounted) {
    // Far more than the default 64 levels, so counting the brackets inside a string would make the
    // parse fail.
    const std::string brackets(1000, '[');
    EXPECT_TRUE(parseJson("[\"" + brackets + "\"]").ok);
    // An escaped quote does not end the string.
    const JsonParseResult escaped = parseJson("[\"\\\"" + brackets + "\"]");
    EXPECT_TRUE(escaped.ok) << escaped.error;
    // An escaped backslash does end it before the quote.
    EXPECT_TRUE(parseJson("[\"\\\\\", \"" + brackets + "\"]").ok);
    // The string here is one escaped backslash and is already closed, so these brackets are
    // outside it and do count.
    EXPECT_FALSE(parseJson("[\"\\\\\"," + brackets + "]").ok);
    // Keys are strings as well.
    EXPECT_TRUE(parseJson("{\"" + brackets + "\":1}").ok);
}

TEST(JsonDepth, CustomCap) {
    JsonLimits limits;
    limits.maxDepth = 2;
    EXPECT_TRUE(parseJson("[[1]]", limits).ok);
    const JsonParseResult r = parseJson("{\"a\":\n  {\"b\": [1]}}", limits);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "nesting deeper than 2 levels at line 2 column 9");
    // Zero still allows a plain value, which opens no level, but not even an empty array.
    limits.maxDepth = 0;
    EXPECT_TRUE(parseJson("42", limits).ok);
    EXPECT_FALSE(parseJson("[]", limits).ok);
}

TEST(JsonSize, CapCheckedFirst) {
    JsonLimits limits;
    limits.maxBytes = 9;
    EXPECT_TRUE(parseJson("[1,2,3,4]", limits).ok);  // exactly at the cap
    const JsonParseResult r = parseJson("[1,2,3,45]", limits);
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.error, "JSON text is 10 bytes, over the limit of 9 bytes");
    // Too big and too deep: the size is reported, nothing else was looked at.
    limits.maxBytes = 1000;
    EXPECT_NE(parseJson(std::string(100000, '['), limits).error.find("over the limit of 1000 bytes"),
              std::string::npos);
}

TEST(JsonSize, DefaultCapIsSixteenMegabytes) {
    const JsonLimits limits;
    EXPECT_EQ(limits.maxBytes, 16u * 1024u * 1024u);
    EXPECT_EQ(limits.maxDepth, 64);
    // A zero followed by spaces is valid JSON, so being one byte over the limit is the only thing
    // wrong with it.
    std::string big(limits.maxBytes + 1, ' ');
    big[0] = '0';
    const JsonParseResult r = parseJson(big);
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find("over the limit"), std::string::npos) << r.error;
}

// Gives each test its own folder under the system's temporary directory, made before the test body
// and removed after it.
class JsonFile : public testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the test name
        // does so for tests in one process. Without them one test's TearDown could delete
        // another's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("zoraz_json_test_" + std::to_string(::getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failed cleanup here instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    std::string write(const std::string& name, const std::string& text) {
        const auto path = dir_ / name;
        // The temporary stream is destroyed at the end of this statement, so the data is flushed
        // and the file closed before the path is returned. Binary mode prevents newline
        // translation, which would change byte counts.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    std::filesystem::path dir_;
};

TEST_F(JsonFile, ReadsAndParses) {
    const JsonParseResult r = parseJsonFile(write("level.json", "{\"Level\": 3}\n"));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value["Level"], 3);
}

TEST_F(JsonFile, MissingFileNamesPathAndReason) {
    const std::string path = (dir_ / "no_such_level.json").string();
    const JsonParseResult r = parseJsonFile(path);
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("No such file"), std::string::npos) << r.error;
}

TEST_F(JsonFile, DirectoryIsAnError) {
    const JsonParseResult r = parseJsonFile(dir_.string());
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find("is a directory"), std::string::npos) << r.error;
}

TEST_F(JsonFile, ParseErrorNamesPathAndPosition) {
    const std::string path = write("broken.json", "{\n  \"Level\": \n");
    const JsonParseResult r = parseJsonFile(path);
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find(path), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("line 3 column 1"), std::string::npos) << r.error;
}

TEST_F(JsonFile, OversizedFileRejected) {
    JsonLimits limits;
    limits.maxBytes = 16;
    // One bracket, 100 spaces and one bracket make the 102 bytes named in the message. The 3-byte
    // file below passes under the same limit.
    const std::string path = write("big.json", "[" + std::string(100, ' ') + "]");
    const JsonParseResult r = parseJsonFile(path, limits);
    ASSERT_FALSE(r.ok);
    EXPECT_NE(r.error.find("102 bytes, over the limit of 16 bytes"), std::string::npos) << r.error;
    EXPECT_TRUE(parseJsonFile(write("small.json", "[1]"), limits).ok);
}

TEST_F(JsonFile, BinaryContentIsSafe) {
    std::string bytes;
    // Includes NUL and bytes that are not valid UTF-8. The error must stay printable whatever part
    // of the file it quotes.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    const JsonParseResult r = parseJsonFile(write("noise.json", bytes));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(isValidUtf8(r.error)) << r.error;
}

} // namespace

namespace {
// Kept outside the test because countPause takes no arguments and so has no other place to count.
int pausesSeen = 0;
void countPause() { ++pausesSeen; }
} // namespace

// A reading thread's pauses (JsonLimits::pause) come every kPauseEvery values and change
// nothing of what a parse gives, tree or error.
TEST(JsonParse, PausesLeaveTheResultAsItIs) {
    // Builds {"k":0},{"k":1} and so on up to 4999, without the enclosing brackets, so that each
    // case can add its own ending.
    std::string values;
    for (int i = 0; i < 5000; ++i) values += (i ? ",{\"k\":" : "{\"k\":") + std::to_string(i) + "}";
    const struct Case {
        const char* name;
        std::string text;
        int pauses;  // values read: 5000 members, 5000 objects, the array
    } cases[] = {
        {"good", "[" + values + "]", static_cast<int>(10001 / JsonLimits::kPauseEvery)},
        {"broken at the end", "[" + values + ",]", static_cast<int>(10001 / JsonLimits::kPauseEvery)},
        // A number only nlohmann converts: the text is read twice, the pauses come once.
        {"read again", "[" + values + ",1e-400]", static_cast<int>(10002 / JsonLimits::kPauseEvery)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to be reset for each case, or the counts of earlier cases would add to this one.
        pausesSeen = 0;
        JsonLimits limits;
        limits.pause = countPause;
        const JsonParseResult paused = parseJson(c.text, limits);
        // This parse is not given countPause, so the count below comes from the paused parse
        // alone. For the broken text both values are null, and comparing the errors is what shows
        // that nothing changed.
        const JsonParseResult plain = parseJson(c.text);
        EXPECT_EQ(paused.ok, plain.ok);
        EXPECT_EQ(paused.value, plain.value);
        EXPECT_EQ(paused.error, plain.error);
        EXPECT_EQ(pausesSeen, c.pauses);
    }
}
