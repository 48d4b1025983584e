/*
 * Checks how CAF::String compares and searches its 16-bit units. Equality and ordering are tested
 * both on String objects and on the static helpers that take raw char16_t pointers.
 * Case-insensitive equality, prefix tests and the separate 8-bit CompareStr follow. The search
 * tests probe start positions at and past the end, and the death tests check the asserted position
 * preconditions.
 */
#include "StringTestUtil.h"

#include <gtest/gtest.h>

namespace {

using stringtest::Units;

TEST(StringCompareTest, EqualityIsExactUnits)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool equal;
    };
    // 0x00E9 and 0xFFE9 differ, so equality never folds the sign-extended form of a byte onto its
    // code point.
    const Case kCases[] = {
        {u"Pan", u"Pan", true},
        {u"Pan", u"pan", false},
        {u"Pan", u"Pa", false},
        {u"", u"", true},
        {u"\x00E9", u"\xFFE9", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(CAF::String(c.a).utf8StdString() + " / " + CAF::String(c.b).utf8StdString());
        EXPECT_EQ(CAF::String(c.a) == CAF::String(c.b), c.equal);
        EXPECT_EQ(CAF::String::StrEqual(c.a, c.b), c.equal);
    }
    CAF::String s("x");
    EXPECT_TRUE(s == s);
}

TEST(StringCompareTest, OrderIsUnsignedUnitsThenLength)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        bool less;
        int compare;
    };
    // CompareStr returns the difference of the first differing units, compared as unsigned. So 'Z'
    // minus 'a' is negative, and 0x8000 beats 0x7FFF by 1. When one text is a prefix of the other,
    // it returns -1 or 1.
    const Case kCases[] = {
        {u"abc", u"abd", true, -1},
        {u"abd", u"abc", false, 1},
        {u"ab", u"abc", true, -1},
        {u"abc", u"ab", false, 1},
        {u"abc", u"abc", false, 0},
        {u"", u"a", true, -1},
        {u"Z", u"a", true, 'Z' - 'a'},
        {u"\xFFE9", u"z", false, 0xFFE9 - 'z'},
        {u"a\x8000", u"a\x7FFF", false, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(CAF::String(c.a).c_str() + std::string(" / ") + CAF::String(c.b).c_str());
        EXPECT_EQ(CAF::String(c.a) < CAF::String(c.b), c.less);
        EXPECT_EQ(CAF::String::CompareStr(c.a, c.b), c.compare);
    }
}

TEST(StringCompareTest, CaseInsensitiveEquality)
{
    // Letters match regardless of case, but the lengths must agree and every other letter must
    // match.
    EXPECT_TRUE(CAF::String("Gobo Wheel").CaseInsensitiveEqual(CAF::String("GOBO wheel")));
    EXPECT_FALSE(CAF::String("Gobo").CaseInsensitiveEqual(CAF::String("Gobos")));
    EXPECT_FALSE(CAF::String("Gobo").CaseInsensitiveEqual(CAF::String("Gabo")));
    EXPECT_TRUE(CAF::String::CaseInsensitiveEqual(u"strobe", u"STROBE"));
    CAF::String kept("Mixed");
    // The comparison does not alter the string it is called on.
    kept.CaseInsensitiveEqual(CAF::String("MIXED"));
    EXPECT_EQ(Units(kept), std::u16string(u"Mixed"));
}

TEST(StringCompareTest, Prefix)
{
    // subcmp is true when the second text is a prefix of the first. An empty prefix matches, and
    // case counts.
    EXPECT_TRUE(CAF::String::subcmp(u"Colour1", u"Colour"));
    EXPECT_TRUE(CAF::String::subcmp(u"Colour", u""));
    EXPECT_FALSE(CAF::String::subcmp(u"Col", u"Colour"));
    EXPECT_FALSE(CAF::String::subcmp(u"colour", u"Colour"));
}

TEST(StringCompareTest, EightBitCompare)
{
    struct Case {
        const char* a;
        const char* b;
        int want;
    };
    // The 8-bit CompareStr returns only -1, 0 or 1. Digit runs compare by numeric value, so a2
    // precedes a10, and letters compare case-sensitively. Bytes from 0x80 up compare as signed
    // char, placing 0xE9 before 'a' and 0x80 before 0x7F.
    const Case kCases[] = {
        {"abc", "abc", 0},
        {"", "", 0},
        {"ab", "abc", -1},
        {"abc", "ab", 1},
        {"abc", "abd", -1},
        {"B", "a", -1},
        {"a1", "a2", -1},
        {"a2", "a10", -1},
        {"a10", "a2", 1},
        {"a+", "a-x", -1},
        {"\xE9", "a", -1},
        {"x\xE9", "x\x41", -1},
        {"1\x80", "1\x7F", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(CAF::CompareStr(c.a, c.b), c.want);
    }
}

TEST(StringSearchTest, FindACharacter)
{
    struct Case {
        const char* text;
        char c;
        unsigned long start;
        long want;
    };
    // The search returns the first match at or after the start index. A start equal to the length
    // is allowed and finds nothing. A char from 0x80 up does not match the sign-extended unit that
    // the same byte was stored as.
    const Case kCases[] = {
        {"abcabc", 'b', 0, 1},
        {"abcabc", 'b', 2, 4},
        {"abcabc", 'x', 0, -1},
        {"abc", 'a', 3, -1},
        {"", 'a', 0, -1},
        {"a\xE9", '\xE9', 0, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CAF::String(c.text).find(c.c, c.start), c.want);
    }
}

TEST(StringSearchTest, FindAString)
{
    struct Case {
        const char* text;
        const char* what;
        unsigned long pos;
        long want;
    };
    // An empty pattern matches at the start position while that position is before the length. It
    // does not match at the length itself, nor in an empty text.
    const Case kCases[] = {
        {"abc", "", 0, 0},
        {"abc", "", 3, -1},
        {"abc", "", 1, 1},
        {"abcbc", "bc", 0, 1},
        {"abcbc", "bc", 2, 3},
        {"abc", "abcd", 0, -1},
        {"abc", "c", 2, 2},
        {"", "", 0, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.text) + " / " + c.what);
        EXPECT_EQ(CAF::String(c.text).find(CAF::String(c.what), c.pos), c.want);
    }
}

TEST(StringSearchTest, FindFromTheBackNeverExaminesIndexZero)
{
    // Index 0 is never examined, so a match only at the start reports -1.
    EXPECT_EQ(CAF::String("abc").find_last_of(u'a'), -1);
    EXPECT_EQ(CAF::String("bab").find_last_of(u'a'), 1);
    EXPECT_EQ(CAF::String("abca").find_last_of(u'a'), 3);
    EXPECT_EQ(CAF::String().find_last_of(u'a'), -1);

    struct Case {
        const char* text;
        unsigned long start;
        long want;
    };
    // A start of ~0ul searches from the end. A start beyond the last index, such as 3 in "ab ", is
    // pulled back to that index. The search still stops before index 0, so "x  " gives -1.
    const Case kCases[] = {
        {"x  ", ~0ul, -1},
        {"xy  ", ~0ul, 1},
        {"xy z", ~0ul, 3},
        {"xy z", 2, 1},
        {"xyz", 0, -1},
        {"", 5, -1},
        {"ab ", 3, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CAF::String(c.text).find_last_not_of(u" ", c.start), c.want);
        // The set overload and the single-character overload must agree on every case.
        EXPECT_EQ(CAF::String(c.text).find_last_not_of(u' ', c.start), c.want);
    }
}

TEST(StringSearchTest, FirstNotOfAndSets)
{
    EXPECT_EQ(CAF::String("  \tab").find_first_not_of(u" \t"), 3);
    EXPECT_EQ(CAF::String("ab").find_first_not_of(u"ab"), -1);
    EXPECT_EQ(CAF::String("abc").find_first_not_of(u"ac", 2), -1);
    // An empty set excludes nothing, so the start position itself is returned.
    EXPECT_EQ(CAF::String("abc").find_first_not_of(u"", 1), 1);
    EXPECT_TRUE(CAF::String::ContainedIn(u",;", u';'));
    // The terminator of the set is not a member of it.
    EXPECT_FALSE(CAF::String::ContainedIn(u",;", u'\0'));
    EXPECT_TRUE(CAF::String::AllWhiteSpace(CAF::String("   ")));
    EXPECT_TRUE(CAF::String::AllWhiteSpace(CAF::String()));
    // Only spaces count as white space: a tab makes the check fail, while an empty string passes.
    EXPECT_FALSE(CAF::String::AllWhiteSpace(CAF::String(" \t ")));
}

TEST(StringSearchTest, SubStrings)
{
    CAF::String s("Shutter");
    // SubStr and substr both take a start and a count. A start equal to the length with a count of
    // 0 gives the empty string.
    EXPECT_EQ(Units(s.SubStr(1, 4)), std::u16string(u"hutt"));
    EXPECT_EQ(Units(s.substr(3, 4)), std::u16string(u"tter"));
    EXPECT_EQ(s.substr(7, 0).Count(), 1u);
}

TEST(StringSearchDeathTest, BrokenPreconditionsStop)
{
    CAF::String s("abc");
    EXPECT_DEATH(s.find('a', 4), "Assertion failed: start < Count\\(\\)");
    EXPECT_DEATH(s.find(CAF::String("a"), 4), "Assertion failed: pos < Count\\(\\)");
    // A substring that runs past the end is asserted against, as are start positions from Count
    // onward.
    EXPECT_DEATH(s.substr(2, 2), "Assertion failed: ");
    EXPECT_DEATH(s.remove(4, 6), "Assertion failed: first <= Len\\(\\)");
}

} // namespace
