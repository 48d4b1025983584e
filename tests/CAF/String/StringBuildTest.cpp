/*
 * Checks how CAF::String is built from each kind of source text: 8-bit bytes, UTF-8, UTF-16, wide
 * and 32-bit units, counted and filled text, reserved buffers and copies. Each test constructs or
 * initialises a string, then reads back its 16-bit units through Units, its Count (units plus
 * terminator), its Size and whether it is shared. The death tests confirm that two inputs fail
 * their assertions: a counted text holding a NUL, and a reserved buffer that was never filled.
 */
#include "StringTestUtil.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using stringtest::Bytes;
using stringtest::Units;

TEST(StringBuildTest, EmptyTextGivesTheSharedEmptyString)
{
    // Every empty source must end up on the one shared empty representation, with Count 1 for the
    // terminator alone. This includes null pointers, a zero count and a null interface.
    const CAF::String kinds[] = {CAF::String(),
                                 CAF::String(static_cast<char const*>(nullptr)),
                                 CAF::String(""),
                                 CAF::String(std::string()),
                                 CAF::String(u""),
                                 CAF::String(static_cast<char16_t const*>(nullptr)),
                                 CAF::String(L""),
                                 CAF::String(u"abc", 0),
                                 CAF::String(static_cast<ICAFString*>(nullptr))};
    for (const CAF::String& s : kinds) {
        EXPECT_EQ(s.Count(), 1u);
        EXPECT_EQ(s.Len(), 0u);
        EXPECT_TRUE(s.IsShared());
        // Comparing with the default-constructed string's Rep proves they are the same object, not
        // just equal text.
        EXPECT_EQ(s.Rep(), kinds[0].Rep());
        EXPECT_STREQ(s.c_str(), "");
    }
}

TEST(StringBuildTest, EightBitTextIsWidenedWithSignExtension)
{
    // Bytes that are not valid UTF-8 are widened as signed char, so 0xE9 becomes 0xFFE9 and 0x80
    // becomes 0xFF80, while 0x7F and 'A' keep their values. Count 5 is four units plus the
    // terminator, and Size stays at the 32-unit floor.
    CAF::String s("A\xE9\x7F\x80");
    EXPECT_EQ(Units(s), std::u16string(u"A\xFFE9\x007F\xFF80"));
    EXPECT_EQ(s.Count(), 5u);
    EXPECT_EQ(s.Size(), 32u);
    // c_str narrows each unit back to its low byte, so the original bytes return unchanged.
    EXPECT_EQ(std::string(s.c_str()), "A\xE9\x7F\x80");
    // Writing UTF-8 treats 0xFFE9 as a code point of its own, so it comes out as three bytes
    // rather than the single byte it was read from.
    EXPECT_EQ(CAF::String("\xE9").utf8StdString(), Bytes({0xEF, 0xBF, 0xA9}));
    CAF::String assigned;
    assigned = "\xFF";
    EXPECT_EQ(Units(assigned), std::u16string(u"\xFFFF"));
}

TEST(StringBuildTest, Utf8TextIsDecodedOrKeptByteForByte)
{
    struct Case {
        const char* name;
        std::string bytes;
        std::u16string units;
    };
    // Valid UTF-8 is decoded, and a four-byte sequence becomes a surrogate pair. Malformed,
    // truncated, overlong, surrogate and out-of-range bytes come out sign-extended as on the 8-bit
    // path, while ASCII bytes keep their values. An embedded NUL ends the text.
    const Case kCases[] = {
        {"ascii", "Pan", u"Pan"},
        {"empty", "", u""},
        {"ascii beyond a short string", "Moving head spot 575", u"Moving head spot 575"},
        {"ascii, then two-byte", Bytes({'P', 'a', 'n', 0xC3, 0xA9}), u"Pan\x00E9"},
        {"ascii, then invalid", Bytes({'P', 'a', 'n', 0xFF}), u"Pan\xFFFF"},
        {"two-byte", Bytes({0xC3, 0xA9}), u"\x00E9"},
        {"three-byte", Bytes({0xE2, 0x82, 0xAC}), u"\x20AC"},
        {"four-byte as a pair", Bytes({0xF0, 0x9F, 0x98, 0x80}), u"\xD83D\xDE00"},
        {"byte-order mark",
         Bytes({0xEF, 0xBB, 0xBF, 'a'}),
         u"\xFEFF"
         u"a"},
        {"highest code point", Bytes({0xF4, 0x8F, 0xBF, 0xBF}), u"\xDBFF\xDFFF"},
        {"truncated", Bytes({0xC3}), u"\xFFC3"},
        {"truncated after text", Bytes({'a', 0xE2, 0x82}), u"a\xFFE2\xFF82"},
        {"overlong", Bytes({0xC0, 0x80}), u"\xFFC0\xFF80"},
        {"overlong three-byte", Bytes({0xE0, 0x80, 0xAF}), u"\xFFE0\xFF80\xFFAF"},
        {"surrogate code point", Bytes({0xED, 0xA0, 0x80}), u"\xFFED\xFFA0\xFF80"},
        {"above U+10FFFF", Bytes({0xF4, 0x90, 0x80, 0x80}), u"\xFFF4\xFF90\xFF80\xFF80"},
        {"bad continuation",
         Bytes({0xC3, 'a'}),
         u"\xFFC3"
         u"a"},
        {"stray continuation", Bytes({0x80}), u"\xFF80"},
        {"stops at NUL", std::string("ab\0cd", 5), u"ab"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CAF::String s(c.bytes);
        EXPECT_EQ(Units(s), c.units);
        // IntegrityCheck asserts that Len matches the position of the first NUL, so each decoded
        // result must be terminated where its length says.
        s.IntegrityCheck();
    }
}

TEST(StringBuildTest, Utf8OutputAndItsRoundTrip)
{
    // The text holds one-, two-, three- and four-byte sequences, so the round trip also covers the
    // surrogate pair path.
    const std::string text = Bytes({'F', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80});
    EXPECT_EQ(CAF::String(text).utf8StdString(), text);
    std::ostringstream os;
    // Streaming a String writes the same UTF-8 bytes as utf8StdString.
    os << CAF::String(text);
    EXPECT_EQ(os.str(), text);
}

TEST(StringBuildTest, UnpairedSurrogateCannotBeWrittenAsUtf8)
{
    // Each of these texts leaves one unpaired unit and throws std::range_error: a high surrogate
    // at the end, a low surrogate at the start, and a high surrogate followed by another high.
    EXPECT_THROW(CAF::String(u"a\xD800").utf8StdString(), std::range_error);
    EXPECT_THROW(CAF::String(u"\xDC00"
                             u"b")
                     .utf8StdString(),
                 std::range_error);
    EXPECT_THROW(CAF::String(u"\xDBFF\xDBFF\xDC00").utf8StdString(), std::range_error);
}

TEST(StringBuildTest, WideTextKeepsTheLow16Bits)
{
    // Each wide character keeps only its low 16 bits, so 0x1F600 becomes 0xF600 rather than a
    // surrogate pair.
    EXPECT_EQ(Units(CAF::String(L"\U0001F600")), std::u16string(u"\xF600"));
    EXPECT_EQ(Units(CAF::String(L"Gobo")), std::u16string(u"Gobo"));
    const unsigned int utf32[] = {0x41, 0x1F600, 0};
    CAF::String s;
    // The unsigned int overload of Init truncates the same way.
    s.Init(utf32);
    EXPECT_EQ(Units(s), std::u16string(u"A\xF600"));
}

TEST(StringBuildTest, WideCharacterThatTruncatesToNulEndsTheText)
{
    // U+10000 truncates to 0x0000, which acts as the terminator. Only "a" remains, and the string
    // still passes IntegrityCheck.
    CAF::String s(L"a\U00010000b");
    EXPECT_EQ(Units(s), std::u16string(u"a"));
    s.IntegrityCheck();
}

TEST(StringBuildTest, Utf16AndCountedText)
{
    EXPECT_EQ(Units(CAF::String(u"Tilt")), std::u16string(u"Tilt"));
    const unsigned short raw[] = {'R', 'G', 'B', 0};
    EXPECT_EQ(Units(CAF::String(raw)), std::u16string(u"RGB"));
    // The count takes the first three units of a longer text.
    EXPECT_EQ(Units(CAF::String(u"abcdef", 3)), std::u16string(u"abc"));
    // A negative count gives the empty string.
    EXPECT_EQ(CAF::String(u"abc", -1).Count(), 1u);
}

TEST(StringBuildTest, FillConstructor)
{
    // Three units plus the terminator fit the 32-unit minimum, while 40 units need exactly 41.
    CAF::String x(3ul, u'x');
    EXPECT_EQ(Units(x), std::u16string(u"xxx"));
    EXPECT_EQ(x.Size(), 32u);
    EXPECT_EQ(CAF::String(40ul, u'y').Size(), 41u);
    // Filling with NUL stores four NUL units (three plus the terminator). Count is still 1 because
    // the text ends at the first of them.
    CAF::String nuls(3ul, u'\0');
    EXPECT_EQ(nuls.Count(), 1u);
    EXPECT_EQ(std::u16string(nuls.A, 4), std::u16string(4, u'\0'));
}

TEST(StringBuildTest, BufferConstructorReservesUnitsToFill)
{
    // A null source with 255 reserved units gives Count and Size 256, an unshared representation,
    // and zeroed units for the caller to fill in.
    CAF::String menu(nullptr, 0, 255);
    EXPECT_EQ(menu.Count(), 256u);
    EXPECT_EQ(menu.Size(), 256u);
    EXPECT_FALSE(menu.IsShared());
    EXPECT_EQ(menu.A[0], u'\0');
    EXPECT_EQ(menu.A[255], u'\0');
    EXPECT_STREQ(menu.c_str(), "");
    // Once all three reserved units are written, the length and the terminator agree, so
    // IntegrityCheck passes.
    CAF::String small(nullptr, 0, 3);
    small.A[0] = u'a';
    small.A[1] = u'b';
    small.A[2] = u'c';
    small.IntegrityCheck();
    EXPECT_EQ(Units(small), std::u16string(u"abc"));
}

TEST(StringBuildTest, CopyAndAssignmentShareTheRepresentation)
{
    CAF::String a("Dimmer");
    EXPECT_FALSE(a.IsShared());
    // Copying shares the unit buffer and marks both strings as shared instead of duplicating the
    // text.
    CAF::String b(a);
    EXPECT_EQ(b.A, a.A);
    EXPECT_TRUE(a.IsShared());
    CAF::String c;
    c = a;
    // Self-assignment must leave the shared buffer intact.
    c = c;
    EXPECT_EQ(c.A, a.A);
    {
        CAF::String d(c);
    }
    // Reassigning the other holders drops their references, leaving a as sole owner with its text
    // unchanged.
    b = "Other";
    c = "x";
    EXPECT_FALSE(a.IsShared());
    EXPECT_EQ(Units(a), std::u16string(u"Dimmer"));
}

TEST(StringBuildTest, InitForms)
{
    CAF::String s("abc");
    s.Init(u"xyz");
    EXPECT_EQ(Units(s), std::u16string(u"xyz"));
    s.InitUtf8(Bytes({0xC3, 0xA9}));
    EXPECT_EQ(Units(s), std::u16string(u"\x00E9"));
    s.Init(L"w");
    EXPECT_EQ(Units(s), std::u16string(u"w"));
    unsigned short bstr[] = {'b', 0};
    // Init from an unsigned short array leaves the string empty here, unlike the unsigned short
    // constructor, which copies such an array.
    s.Init(bstr);
    EXPECT_EQ(s.Count(), 1u);
    s.Init("8");
    // InitDefault returns to the empty string whatever the string held before.
    s.InitDefault();
    EXPECT_EQ(s.Count(), 1u);
}

TEST(StringBuildTest, TextFunctions)
{
    EXPECT_EQ(CAF::String::StrLenUTF16(u"abc"), 3u);
    const unsigned int utf32[] = {1, 2, 0};
    EXPECT_EQ(CAF::String::StrLenUTF32(utf32), 2u);
    std::string narrow = "old";
    // Narrowing keeps each unit's low byte, so 0x0142 becomes 'B' and 0xFFE9 becomes 0xE9. The
    // result replaces the old contents.
    CAF::String::ConvertStr(u"A\x0142\xFFE9", narrow);
    EXPECT_EQ(narrow, "AB\xE9");

    char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
    // With no buffer, the call reports the units needed including the terminator: three for two
    // bytes. A buffer of two is too small and yields 0.
    EXPECT_EQ(CAF::String::ConvertAnsiToUtf16("a\xE9", nullptr, 0), 3ul);
    EXPECT_EQ(CAF::String::ConvertAnsiToUtf16("a\xE9", buffer, 2), 0ul);
    EXPECT_EQ(CAF::String::ConvertAnsiToUtf16("a\xE9", buffer, 3), 3ul);
    EXPECT_EQ(std::u16string(buffer, 3), std::u16string(u"a\xFFE9\0", 3));

    const unsigned int wide[] = {0x41, 0x1F600, 0};
    // Here the reported 2 excludes the terminator, yet a buffer of two still fails, so the buffer
    // must hold three units.
    EXPECT_EQ(CAF::String::ConvertUTF32ToUTF16(wide, nullptr, 0), 2ul);
    EXPECT_EQ(CAF::String::ConvertUTF32ToUTF16(wide, buffer, 2), 0ul);
    EXPECT_EQ(CAF::String::ConvertUTF32ToUTF16(wide, buffer, 3), 2ul);
    EXPECT_EQ(std::u16string(buffer, 3), std::u16string(u"A\xF600\0", 3));
}

TEST(StringBuildDeathTest, CountedTextMustNotHoldANul)
{
    // The counted constructor asserts that its count equals the length up to the first NUL, so
    // five units with a NUL at index 2 stop.
    EXPECT_DEATH(CAF::String(u"ab\0cd", 5), "Assertion failed: nchars == StrLenUTF16\\(A\\)");
}

TEST(StringBuildDeathTest, UnfilledBufferBreaksTheIntegrityCheck)
{
    CAF::String menu(nullptr, 0, 4);
    // A reserved buffer left unfilled reports Len 4 while its first NUL is at index 0, so the
    // check fails.
    EXPECT_DEATH(menu.IntegrityCheck(), "Assertion failed: Len\\(\\) == StrLenUTF16\\(A\\)");
}

} // namespace
