// The error vocabulary: a result is a value or a problem naming file, path and reason; reading
// the wrong side is a programmer error caught by the assertion macro in debug builds.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/assert.h"
#include "platform/core/result.h"

using engine::Problem;
using engine::Result;

namespace {
// Two helpers supply both sides of a result: parseDigit gives an int or a problem made by fail(),
// and check does the same for a result with no value. The tests read them through truth, value(),
// valueOr(), ok() and problem().text(), which joins the non-empty parts with ": ". Reading the
// wrong side is tested only where the engine's assertions are compiled in.
Result<int> parseDigit(const std::string& s) {
    // The size test comes first, so an empty string fails before s[0] is read; "7" gives '7' - '0'
    // = 7.
    if (s.size() == 1 && s[0] >= '0' && s[0] <= '9') return s[0] - '0';
    return engine::fail("input.txt", "line 3", "'" + s + "' is not a digit");
}
Result<void> check(bool good) {
    if (good) return {};
    return Problem{"", "score", "negative"};
}
} // namespace

TEST(Result, CarriesAValueOrAProblem) {
    auto good = parseDigit("7");
    ASSERT_TRUE(good);
    EXPECT_EQ(good.value(), 7);
    auto bad = parseDigit("x");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.problem().text(), "input.txt: line 3: 'x' is not a digit");
    EXPECT_EQ(bad.valueOr(-1), -1);
    EXPECT_TRUE(check(true).ok());
    EXPECT_EQ(check(false).problem().text(), "score: negative");
}

TEST(Result, ProblemTextLeavesOutEmptyParts) {
    struct Case { Problem p; const char* text; };
    const Case cases[] = {
        {{"a.json", "objects[2].name", "not a string"}, "a.json: objects[2].name: not a string"},
        {{"a.json", "", "missing"}, "a.json: missing"},
        {{"", "", "disk full"}, "disk full"},
        {{"a.json", "x", ""}, "a.json: x"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.p.text(), c.text);
}

#if ENGINE_ASSERTS_ENABLED
TEST(ResultDeathTest, ReadingTheWrongSideIsAsserted) {
    // The threadsafe style runs the test again in a fresh process instead of continuing in a bare
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH((void)parseDigit("x").value(), "assertion failed.*value\\(\\) of a failed result");
    EXPECT_DEATH((void)parseDigit("1").problem(), "problem\\(\\) of a good result");
    EXPECT_DEATH(ENGINE_ASSERT(1 + 1 == 3, "arithmetic"), "1 \\+ 1 == 3 \\(arithmetic\\)");
}
#endif
