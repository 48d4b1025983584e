/*
 * Checks the character helpers in utl by running tables of single characters through them. It
 * covers which characters count as hex digits, the values FromHex gives, and the characters
 * ToHexLower and ToHexUpper produce for 0 to 16. It also checks that values outside that range end
 * the process with an assertion, and how the cursor readers move a char pointer forward.
 */
#include "util/Hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Hex, IsHexDigitAcceptsExactlyTheTwentyTwoDigits)
{
    const std::string digits = "0123456789abcdefABCDEF";
    // Runs through all 256 char values, including those with the top bit set, so the accepted set
    // must be exactly the 22 listed digits and nothing else.
    for (int code = -128; code < 128; ++code) {
        const char c = static_cast<char>(code);
        SCOPED_TRACE(code);
        EXPECT_EQ(utl::IsHexDigit(c), c != '\0' && digits.find(c) != std::string::npos);
    }
}

TEST(Hex, FromHexReadsBase36)
{
    struct Case {
        char c;
        int value;
    };
    const Case kCases[] = {
        {'0', 0},  {'9', 9},  {'a', 10}, {'A', 10},  {'f', 15},    {'F', 15}, {'g', 16},
        {'z', 35}, {'Z', 35}, {'-', -1}, {'/', -1},  {':', -1},    {'@', -1}, {'[', -1},
        {'`', -1}, {'{', -1}, {' ', -1}, {'\0', -1}, {'\xE9', -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.c);
        EXPECT_EQ(utl::FromHex(c.c), c.value);
    }
}

TEST(Hex, ToHexGivesDigitsUpToSixteen)
{
    std::string lower;
    std::string upper;
    // The value 16 gives 'g' or 'G', one past 'f', so the loop also covers the top of the accepted
    // range.
    for (int v = 0; v <= 16; ++v) {
        lower.push_back(utl::ToHexLower(v));
        upper.push_back(utl::ToHexUpper(v));
    }
    EXPECT_EQ(lower, "0123456789abcdefg");
    EXPECT_EQ(upper, "0123456789ABCDEFG");
}

TEST(HexDeathTest, ToHexOutsideZeroToSixteenStops)
{
    EXPECT_DEATH(utl::ToHexLower(17), "Assertion failed: v >= 0 && v <= 16");
    EXPECT_DEATH(utl::ToHexUpper(-1), "Assertion failed: v >= 0 && v <= 16");
}

TEST(Hex, CursorReadersAdvance)
{
    const char text[] = "7aF0e";
    char const* cursor = text;
    EXPECT_EQ(utl::GetHexDigit(cursor), 7);
    EXPECT_EQ(cursor, text + 1);
    // Get2Hex reads the high digit first: 'a' then 'F' give 10 * 16 + 15 = 0xAF, and the cursor
    // moves by two.
    EXPECT_EQ(utl::Get2Hex(cursor), 0xAF);
    EXPECT_EQ(cursor, text + 3);
    EXPECT_EQ(utl::Get2Hex(cursor), 0x0E);
    EXPECT_EQ(cursor, text + 5);
}

} // namespace
