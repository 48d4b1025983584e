/*
 * Checks how CAF::String edits its text: appending, removing, setting single units, case mapping,
 * clearing and sizing. Most tests copy the string first and then confirm the copy keeps the old
 * text, so an edit must split a shared representation before writing. Capacity expectations follow
 * the growth rule traced in the first append test. The representation tests show when a string
 * keeps, replaces or duplicates its StringRep.
 */
#include "StringTestUtil.h"

#include <gtest/gtest.h>

namespace {

using stringtest::Units;

TEST(StringEditTest, AppendGrowsByHalfAgain)
{
    // 31 units plus the terminator exactly fill the 32-unit minimum. One more unit makes Count 33,
    // and Size grows to 33 * 3 / 2 = 49.
    CAF::String s(31ul, u'a');
    EXPECT_EQ(s.Size(), 32u);
    s += u"b";
    EXPECT_EQ(s.Count(), 33u);
    EXPECT_EQ(s.Size(), 49u);
    // Sixteen more units bring Count to 49, which fits without growth. The next unit gives Count
    // 50 and Size 75.
    s += CAF::String(16ul, u'c');
    EXPECT_EQ(s.Count(), 49u);
    EXPECT_EQ(s.Size(), 49u);
    s += "d";
    EXPECT_EQ(s.Size(), 75u);
    EXPECT_EQ(Units(s), std::u16string(31, u'a') + u"b" + std::u16string(16, u'c') + u"d");
}

TEST(StringEditTest, AppendingToItselfDoublesTheText)
{
    struct Case {
        const char* name;
        CAF::String text;
    };
    // Three units doubled still fit in 32, while twenty units doubled need Count 41 and force
    // growth.
    const Case kCases[] = {{"in place", CAF::String("abc")}, {"grows", CAF::String(20ul, u'z')}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Rebuilding from the units gives s its own representation, since the const case text
        // cannot be changed.
        CAF::String s(Units(c.text).c_str());
        const std::u16string before = Units(s);
        // The source and the destination are one buffer. The expected text shows that both the
        // in-place path and the growing path copy the original units intact.
        s += s;
        EXPECT_EQ(Units(s), before + before);
        s.IntegrityCheck();
    }
}

TEST(StringEditTest, AppendingAPieceOfItselfIsSafe)
{
    CAF::String s(u"abcdefghijklmnopqrstuvwxyz0123456789");
    // The source points into s's own buffer, at "456789". The append must still read those six
    // units correctly while extending the same storage.
    s += s.A + 30;
    EXPECT_EQ(Units(s), std::u16string(u"abcdefghijklmnopqrstuvwxyz0123456789456789"));
}

TEST(StringEditTest, AppendLeavesOtherCopiesAlone)
{
    CAF::String a("Pan");
    CAF::String b(a);
    // Appending to b splits it from a, so a keeps "Pan" and ends unshared.
    b += " Fine";
    // A null 8-bit pointer appends nothing.
    b += static_cast<char const*>(nullptr);
    b += u"\xE9";
    // A char16_t 0xE9 stays 0x00E9, while the byte 0xE9 is sign-extended to 0xFFE9.
    b += "\xE9";
    EXPECT_EQ(Units(a), std::u16string(u"Pan"));
    EXPECT_EQ(Units(b), std::u16string(u"Pan Fine\x00E9\xFFE9"));
    EXPECT_FALSE(a.IsShared());
}

TEST(StringEditTest, RemoveTakesAnEndPosition)
{
    struct Case {
        const char* name;
        unsigned long first, last;
        std::u16string want;
    };
    // remove takes a start and an end position, not a count, and the end is clipped to the length.
    // An empty or reversed range changes nothing, and a start equal to the length is allowed.
    const Case kCases[] = {
        {"middle", 2, 4, u"abef"},
        {"past the end cuts", 2, 100, u"ab"},
        {"to the end", 2, 6, u"ab"},
        {"first equals last", 3, 3, u"abcdef"},
        {"first after last", 4, 1, u"abcdef"},
        {"from the start", 0, 1, u"bcdef"},
        {"at the length", 6, 8, u"abcdef"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CAF::String s("abcdef");
        CAF::String copy(s);
        s.remove(c.first, c.last);
        EXPECT_EQ(Units(s), c.want);
        EXPECT_EQ(Units(copy), std::u16string(u"abcdef"));
        s.IntegrityCheck();
    }
}

TEST(StringEditTest, SetChar)
{
    CAF::String s("abc");
    CAF::String copy(s);
    s.SetChar(1, u'\x20AC');
    s.SetChar(2, '\xE9');
    // Indexes at or past the length are ignored. A char argument is sign-extended like other 8-bit
    // input.
    s.SetChar(3, u'x');
    s.SetChar(99, 'y');
    EXPECT_EQ(Units(s), std::u16string(u"a\x20AC\xFFE9"));
    EXPECT_EQ(Units(copy), std::u16string(u"abc"));
}

TEST(StringEditTest, SettingANulEndsTheString)
{
    CAF::String s("abcd");
    // Writing NUL shortens the string to the units before it, keeping the length and the
    // terminator in step.
    s.SetChar(2, u'\0');
    EXPECT_EQ(Units(s), std::u16string(u"ab"));
    s.IntegrityCheck();
    s.SetChar(0, '\0');
    EXPECT_EQ(s.Count(), 1u);
    s.IntegrityCheck();
}

TEST(StringEditTest, CaseMapping)
{
    CAF::String s("Color Wheel 2");
    CAF::String copy(s);
    s.to_upper();
    EXPECT_EQ(Units(s), std::u16string(u"COLOR WHEEL 2"));
    s.to_lower();
    EXPECT_EQ(Units(s), std::u16string(u"color wheel 2"));
    EXPECT_EQ(Units(copy), std::u16string(u"Color Wheel 2"));
    CAF::String high(u"\xD83D\xDE00\xFFE9");
    // The surrogate pair and 0xFFE9 pass through to_upper unchanged.
    high.to_upper();
    EXPECT_EQ(Units(high), std::u16string(u"\xD83D\xDE00\xFFE9"));
}

TEST(StringEditTest, ClearKeepsAnUnsharedRepresentation)
{
    CAF::String s(40ul, u'q');
    CAF::StringRep* rep = s.Rep();
    EXPECT_STREQ(s.c_str(), std::string(40, 'q').c_str());
    // Clearing an unshared string keeps its representation and its Size of 41, and only empties
    // the text.
    s.Clear();
    EXPECT_EQ(s.Rep(), rep);
    EXPECT_EQ(s.Count(), 1u);
    EXPECT_EQ(s.Size(), 41u);
    EXPECT_STREQ(s.c_str(), "");
    CAF::String shared("abc");
    CAF::String other(shared);
    // erase on a shared string gives it a fresh, unshared, empty representation and returns the
    // string itself. The other holder's text stays intact.
    CAF::String& same = shared.erase();
    EXPECT_EQ(&same, &shared);
    EXPECT_NE(shared.Rep(), other.Rep());
    EXPECT_FALSE(shared.IsShared());
    EXPECT_EQ(shared.Count(), 1u);
    EXPECT_EQ(Units(other), std::u16string(u"abc"));
    CAF::String empty;
    // Clearing the shared empty string also leaves an unshared representation.
    empty.clear();
    EXPECT_FALSE(empty.IsShared());
}

TEST(StringEditTest, RepresentationControl)
{
    CAF::String s("abc");
    CAF::String copy(s);
    // NewRep on a shared string attaches a new, empty representation and leaves the copy as the
    // only holder of the text.
    CAF::StringRep* fresh = s.NewRep();
    EXPECT_EQ(s.Rep(), fresh);
    EXPECT_EQ(s.Count(), 1u);
    EXPECT_EQ(Units(copy), std::u16string(u"abc"));
    // On an unshared string, NewRep returns the existing representation and keeps its text.
    EXPECT_EQ(copy.NewRep(), copy.Rep());
    EXPECT_EQ(Units(copy), std::u16string(u"abc"));

    CAF::String t(copy);
    // SetRep splits a shared string into its own copy of the text. Called again on the now
    // unshared string, it returns the same representation.
    CAF::StringRep* own = t.SetRep();
    EXPECT_NE(own, copy.Rep());
    EXPECT_EQ(Units(t), std::u16string(u"abc"));
    EXPECT_EQ(t.SetRep(), own);
    // DoCOW copies into a new representation even when the string is not shared.
    t.DoCOW();
    EXPECT_NE(t.Rep(), own);
    EXPECT_EQ(Units(t), std::u16string(u"abc"));
}

TEST(StringEditTest, Sizing)
{
    CAF::String s("abc");
    // Set empties the text and sizes the storage to at least 32 units, so 10 gives 32 and 100
    // gives 100.
    s.Set(10);
    EXPECT_EQ(s.Count(), 1u);
    EXPECT_EQ(s.Size(), 32u);
    s.Set(100);
    EXPECT_EQ(s.Size(), 100u);

    // SetSize can shrink the storage, here to 50, and returns the unit pointer.
    char16_t* units = s.SetSize(50);
    EXPECT_EQ(units, s.A);
    EXPECT_EQ(s.Size(), 50u);
    EXPECT_EQ(s.Count(), 1u);

    CAF::String t("abc");
    // ClearAndSetSize follows the same 32-unit floor.
    t.ClearAndSetSize(20);
    EXPECT_EQ(t.Size(), 32u);
    EXPECT_EQ(t.Count(), 1u);
    t.ClearAndSetSize(64);
    EXPECT_EQ(t.Size(), 64u);

    CAF::String r("abc");
    CAF::StringRep* before = r.Rep();
    // Resize keeps the representation when the request fits. For 80 it grows the storage while
    // keeping the text.
    r.Resize(10);
    EXPECT_EQ(r.Rep(), before);
    r.Resize(80);
    EXPECT_EQ(r.Size(), 80u);
    EXPECT_EQ(Units(r), std::u16string(u"abc"));
}

TEST(StringEditTest, CloneDataIsAnUnattachedCopy)
{
    CAF::String s("abc");
    // CloneData returns the units of a new representation that is not attached to s and is sized
    // to the 32-unit floor. The test releases it itself.
    char16_t* units = s.CloneData(10);
    CAF::StringRep* clone = CAF::StringRep::FromUnits(units);
    EXPECT_NE(clone, s.Rep());
    EXPECT_EQ(std::u16string(units), std::u16string(u"abc"));
    EXPECT_EQ(clone->Capacity(), 32u);
    EXPECT_EQ(clone->Count(), 4u);
    clone->Release();
}

TEST(StringEditDeathTest, AppendedStringMustBeWhole)
{
    CAF::String unfilled(nullptr, 0, 4);
    CAF::String s("x");
    // Appending a string whose length disagrees with its first NUL fails the assertion.
    EXPECT_DEATH(s += unfilled, "Assertion failed: s2.Len\\(\\) == StrLenUTF16\\(s2.A\\)");
}

} // namespace
