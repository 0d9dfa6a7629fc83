// Coin and ordinal texts, and wrapping 32-bit sums.
#include <gtest/gtest.h>

#include <climits>

#include "util/IntEx.h"

using Utils::IntEx;

// Checks number-to-text conversion and wrapping 32-bit arithmetic through static calls, with no
// state carried between tests. The two text tests walk tables of input and expected string, and
// stream the input into the failure message so a broken row can be identified. The arithmetic test
// compares results just past the int limits.
TEST(IntEx, KiloFormatSwitchesPatternAtEachThreshold) {
    struct Case { int num; const char* text; };
    const Case cases[] = {
        {0, "0"},          {999, "999"},          {1000, "1,000"},       {9999, "9,999"},
        {10000, "10K"},    {12345, "12K"},        {99999, "99K"},        {100000, "100K"},
        {123456, "123K"},  {1234567, "1,234K"},   {9999999, "9,999K"},   {10000000, "10M"},
        {12345678, "12M"}, {99999999, "99M"},     {100000000, "100M"},   {123456789, "123M"},
        {INT_MAX, "2,147M"}, {-5000, "-5,000"},   {-999, "-999"},        {INT_MIN, "-2,147,483,648"},
    };
    // Scaled values are truncated, not rounded: 99999 gives 99K. Negatives keep the grouped form
    // at any size, so INT_MIN has no M suffix.
    for (const Case& c : cases) EXPECT_EQ(IntEx::KiloFormat(c.num), c.text) << c.num;
}

TEST(IntEx, ToOrdinal) {
    struct Case { int num; const char* text; };
    const Case cases[] = {
        {1, "1st"},   {2, "2nd"},   {3, "3rd"},     {4, "4th"},     {11, "11th"}, {12, "12th"},
        {13, "13th"}, {21, "21st"}, {22, "22nd"},   {23, "23rd"},   {101, "101st"},
        {111, "111th"}, {112, "112th"}, {113, "113th"}, {0, "0"}, {-3, "-3"}, {-21, "-21"},
    };
    // The endings for 11 to 13 override the last digit, also in 111 to 113. Zero and negatives get
    // no suffix.
    for (const Case& c : cases) EXPECT_EQ(IntEx::ToOrdinal(c.num), c.text) << c.num;
}

TEST(IntEx, SumsWrapAsTwosComplement) {
    EXPECT_EQ(IntEx::AddWrapping(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(IntEx::SubWrapping(INT_MIN, 1), INT_MAX);
    // The product is 2^32, whose low 32 bits are all zero.
    EXPECT_EQ(IntEx::MulWrapping(65536, 65536), 0);
    EXPECT_EQ(IntEx::MulWrapping(INT_MAX, 2), -2);
    EXPECT_EQ(IntEx::AddWrapping(-30, 100), 70);
}
