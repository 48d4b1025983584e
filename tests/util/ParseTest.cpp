/*
 * Tests the utl::Parse helpers: comma splitting, a saturating atoi, and stream skippers for white
 * space, line ends and non-printing characters. It also covers Match for literal text with
 * optional consuming, and gulp for reading a whole stream. Stream cases feed a string stream and
 * check both the result and where the stream is left.
 */
#include "util/Parse.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using Pieces = std::vector<std::string>;

TEST(ParseSplit, CommaSeparatedPieces)
{
    struct Case {
        const char* name;
        const char* text;
        Pieces want;
    };
    // Pieces between commas are kept untrimmed, so n commas give n + 1 pieces, and empty text
    // gives a single empty piece.
    const Case kCases[] = {
        {"empty pieces kept", "a,,b,", {"a", "", "b", ""}},
        {"empty text", "", {""}},
        {"one piece", "x", {"x"}},
        {"no trimming", " a , b", {" a ", " b"}},
        {"only commas", ",,", {"", "", ""}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Pieces out;
        utl::Parse::SplitCommaSepString(c.text, out);
        EXPECT_EQ(out, c.want);
    }
}

TEST(ParseSplit, AppendsToTheList)
{
    Pieces out{"old"};
    // Results are appended after the existing entries; the list is not cleared first.
    utl::Parse::SplitCommaSepString("1,2", out);
    EXPECT_EQ(out, (Pieces{"old", "1", "2"}));
}

// atoi's reading of number text, with saturation where atoi is undefined.
TEST(ParseAtoi, ReadsLikeAtoiAndSaturates)
{
    struct Case {
        const char* name;
        const char* text;
        int want;
    };
    // "2147483648" is one past the largest int and becomes 2147483647; the many leading zeros in
    // the "leading zeros" case do not count toward overflow.
    const Case kCases[] = {
        {"plain", "500", 500},
        {"leading white space", " \t\n\v\f\r42", 42},
        {"plus sign", "+7", 7},
        {"minus sign", "-3", -3},
        {"stops at other character", "12ab3", 12},
        {"no digits", "x1", 0},
        {"sign without digits", "-", 0},
        {"empty", "", 0},
        {"blank after sign", "- 5", 0},
        {"leading zeros", "-000000000000000000000012", -12},
        {"largest", "2147483647", 2147483647},
        {"smallest", "-2147483648", -2147483647 - 1},
        {"above largest saturates", "2147483648", 2147483647},
        {"below smallest saturates", "-2147483649", -2147483647 - 1},
        {"many digits saturate", "99999999999999999999999999", 2147483647},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(utl::Parse::AtoiSaturated(c.text), c.want);
    }
}

TEST(ParseSkip, SkipWsStopsBeforeTheFirstOtherCharacter)
{
    std::istringstream in(" \t\r\n x y");
    // The next two reads show that SkipWs returns the first non-blank character without consuming
    // it.
    EXPECT_EQ(utl::Parse::SkipWs(in), 'x');
    char c = 0;
    in >> c >> c; // white-space skipping is off now: the blank is read
    EXPECT_EQ(c, ' ');

    std::istringstream blank("  \n");
    // On a stream holding only white space, SkipWs returns end of file.
    EXPECT_EQ(utl::Parse::SkipWs(blank), std::istream::traits_type::eof());

    std::wistringstream wide(L"\t\n w");
    EXPECT_EQ(utl::Parse::SkipWs(wide), L'w');
}

TEST(ParseSkip, SkipUntilEOL)
{
    std::istringstream in("abc\r\ndef\n");
    utl::Parse::SkipUntilEOL(in);
    std::string rest;
    std::getline(in, rest);
    EXPECT_EQ(rest, "def");

    std::istringstream last("no line end");
    utl::Parse::SkipUntilEOL(last);
    EXPECT_TRUE(last.eof());
}

TEST(ParseSkip, SkipShitLeavesTabs)
{
    // SkipShit and SkipNonPrint act the same on these inputs: both pass blanks, CR and LF but stop
    // at a tab, and run to the end when nothing else follows.
    for (auto skip : {&utl::Parse::SkipShit, &utl::Parse::SkipNonPrint}) {
        std::istringstream in(" \r\n \tx");
        skip(in);
        EXPECT_EQ(in.peek(), '\t');
        std::istringstream all("\n\n ");
        skip(all);
        EXPECT_EQ(all.peek(), std::istream::traits_type::eof());
    }
}

TEST(ParseMatch, Table)
{
    struct Case {
        const char* name;
        const char* input;
        const char* text;
        bool consume;
        bool want;
        int next;
    };
    // On a mismatch or with consume false, the stream is rewound to where Match started. The last
    // case shows Match reads with formatted input, so "  a b" matches "ab".
    const Case kCases[] = {
        {"match rewinds", "hello world", "hello", false, true, 'h'},
        {"match consumes", "hello world", "hello", true, true, ' '},
        {"difference rewinds", "help", "hello", true, false, 'h'},
        {"empty text matches", "abc", "", true, true, 'a'},
        {"formatted input skips blanks", "  a b", "ab", true, true, EOF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.input);
        EXPECT_EQ(utl::Parse::Match(in, c.text, c.consume), c.want);
        EXPECT_EQ(in.peek(), c.next);
    }
}

TEST(ParseMatch, EndOfInputLeavesTheStreamUsable)
{
    std::istringstream in("ab");
    // A failed match that ran into the end of input leaves the stream usable, so the next Match
    // from the same place succeeds.
    EXPECT_FALSE(utl::Parse::Match(in, "abc", true));
    EXPECT_TRUE(utl::Parse::Match(in, "ab", true));
}

TEST(ParseMatchDeathTest, SixteenBitTextStops)
{
    std::istringstream in("ab");
    // Passing 16-bit text to Match against a narrow stream stops on an assertion.
    EXPECT_DEATH(utl::Parse::Match(in, u"ab", true), "Assertion failed: 0, file ");
}

TEST(ParseGulp, ReadsEverything)
{
    std::string data(10000, '\0');
    // Multiplying by 7 produces every byte value, including nulls, so gulp must read through all
    // of them; the 4096-byte and empty streams check boundary lengths.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>(i * 7);
    std::istringstream in(data);
    EXPECT_EQ(utl::gulp(in), data);

    std::istringstream exact(std::string(4096, 'x'));
    EXPECT_EQ(utl::gulp(exact).size(), 4096u);
    std::istringstream empty("");
    EXPECT_EQ(utl::gulp(empty), "");
}

} // namespace
