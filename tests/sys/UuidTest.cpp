/*
 * Checks sys::Uuid and sys::UuidRfc4122 against the braced, lowercase text form, in both
 * directions. Text is parsed into Data1, Data2, Data3 and Data4, and text that does not parse
 * yields the null value. The tests also pin the constructors from 16 bytes and from _GUID, the
 * variant read from the top bits of Data4[0], an ordering that compares variant before fields, and
 * StreamDigits, which writes bytes as hex while moving a caller's cursor.
 */
#include "sys/Uuid.h"

#include "sys/UuidRfc4122.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

const char kZeroText[] = "{00000000-0000-0000-0000-000000000000}";
const char kText[] = "{00112233-4455-6677-8899-aabbccddeeff}";

TEST(UuidTest, TextRoundTripsInLowerCase)
{
    const sys::Uuid uuid(kText);
    EXPECT_EQ(uuid.Data1, 0x00112233u);
    EXPECT_EQ(uuid.Data2, 0x4455u);
    EXPECT_EQ(uuid.Data3, 0x6677u);
    EXPECT_EQ(uuid.Data4[0], 0x88u);
    EXPECT_EQ(uuid.Data4[7], 0xFFu);
    EXPECT_EQ(uuid.ToString(), kText);
    EXPECT_EQ(uuid.ToRfc4122().ToString(), kText);
    // Uppercase digits parse too, and the output is lowercase.
    EXPECT_EQ(sys::Uuid("{00112233-4455-6677-8899-AABBCCDDEEFF}").ToString(), kText);
}

TEST(UuidTest, BracesAndTrailingTextDoNotMatter)
{
    const sys::Uuid braced(kText);
    EXPECT_EQ(sys::Uuid("00112233-4455-6677-8899-aabbccddeeff"), braced);
    // Braces are optional, and characters after the last digit are ignored.
    EXPECT_EQ(sys::Uuid("00112233-4455-6677-8899-aabbccddeeffXYZ"), braced);
}

TEST(UuidTest, TextThatIsNotGuidTextGivesAllZero)
{
    // Each text fails in one way: null, empty, cut short, a non-hex g, + in place of a dash, a
    // doubled brace, or a dash moved inside a group.
    const char* const kTexts[] = {
        nullptr,
        "",
        "{",
        "{00112233",
        "{00112233-4455-6677-8899-aabbccddeef",
        "{00112233-4455-6677-8899-aabbccddeegf}",
        "{00112233-4455-6677-8899+aabbccddeeff}",
        "{{0112233-4455-6677-8899-aabbccddeeff}",
        "00112233-4455-6677-88-99aabbccddeeff",
    };
    for (const char* text : kTexts) {
        SCOPED_TRACE(text ? text : "null");
        const sys::Uuid uuid(text);
        EXPECT_TRUE(uuid.IsNull());
        EXPECT_EQ(uuid.ToString(), kZeroText);
    }
}

TEST(UuidTest, BytesAndGuidConstructors)
{
    const unsigned char bytes[16] = {
        0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    // Bytes are taken in text order, so the first four give Data1 = 0x00112233, as in the _GUID
    // below.
    EXPECT_EQ(sys::Uuid(bytes), sys::Uuid(kText));
    const _GUID guid = {0x00112233, 0x4455, 0x6677, {0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}};
    EXPECT_EQ(sys::Uuid(guid), sys::Uuid(kText));
    EXPECT_EQ(sys::UuidRfc4122(bytes).ToString(), kText);
}

TEST(UuidTest, Variant)
{
    struct Case {
        const char* name;
        const char* text;
        int want;
    };
    // The variant comes from the top bits of Data4[0]: 0x7f starts with 0 and gives 0, 0xbf starts
    // with 10 and gives 2, 0xdf starts with 110 and gives 6, 0xe0 starts with 111 and gives 7.
    // Only the null value gives -1; a nonzero value with zero Data4 counts as NCS.
    const Case kCases[] = {
        {"null", kZeroText, -1},
        {"NCS", "{00000000-0000-0000-7f00-000000000000}", 0},
        {"RFC 4122", "{00000000-0000-0000-bf00-000000000000}", 2},
        {"Microsoft", "{00000000-0000-0000-df00-000000000000}", 6},
        {"reserved", "{00000000-0000-0000-e000-000000000000}", 7},
        {"non-null NCS with zero Data4", "{00000001-0000-0000-0000-000000000000}", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sys::Uuid(c.text).variant(), c.want);
    }
}

TEST(UuidTest, OrderIsVariantFirst)
{
    const sys::Uuid null;
    const sys::Uuid ncs("{ffffffff-ffff-ffff-7fff-ffffffffffff}");
    const sys::Uuid rfc("{00000000-0000-0000-8000-000000000000}");
    const sys::Uuid rfcLater("{00000000-0000-0001-8000-000000000000}");
    // Variant outranks fields: the null value sorts first, and an all-ones NCS value still sorts
    // before the zero-field RFC one.
    EXPECT_TRUE(null < ncs);
    EXPECT_TRUE(ncs < rfc);
    EXPECT_TRUE(rfc < rfcLater);
    EXPECT_TRUE(rfcLater > rfc);
    EXPECT_FALSE(rfc < rfc);
    EXPECT_FALSE(rfc > rfc);
    // Within one variant the fields decide; here only the last byte differs.
    EXPECT_TRUE(sys::Uuid("{00000000-0000-0000-8000-000000000001}") > rfc);
    // Data1 is compared before Data2, so a larger Data1 wins over a larger Data2.
    EXPECT_TRUE(sys::Uuid("{00000002-0000-0000-8000-000000000000}")
                > sys::Uuid("{00000001-ffff-0000-8000-000000000000}"));
}

TEST(UuidTest, CreateGivesRfc4122Values)
{
    const sys::Uuid a = sys::Uuid::Create();
    const sys::Uuid b = sys::Uuid::Create();
    EXPECT_EQ(a.variant(), 2);
    // Two calls must give different values.
    EXPECT_FALSE(a == b);
}

TEST(UuidRfc4122Test, StreamDigits)
{
    const sys::UuidRfc4122 uuid;
    const unsigned char bytes[] = {0x0A, 0xF0, 0x07};
    struct Case {
        int count;
        const char* want;
        std::ptrdiff_t advance;
    };
    // Each count writes that many bytes as two lowercase digits and moves the cursor as far; 0x0A
    // keeps its leading zero, and a zero or negative count writes nothing and leaves the cursor in
    // place.
    const Case kCases[] = {{3, "0af007", 3}, {1, "0a", 1}, {0, "", 0}, {-2, "", 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.count);
        std::ostringstream out;
        const unsigned char* cursor = bytes;
        uuid.StreamDigits(out, c.count, cursor);
        EXPECT_EQ(out.str(), c.want);
        EXPECT_EQ(cursor - bytes, c.advance);
    }
}

TEST(UuidRfc4122Test, ConstructorsAndText)
{
    EXPECT_EQ(sys::UuidRfc4122().ToString(), kZeroText);
    EXPECT_EQ(
        sys::UuidRfc4122(
            0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF)
            .ToString(),
        kText);
    EXPECT_EQ(sys::UuidRfc4122(kText).ToString(), kText);
    // Text that does not parse yields the null value here too.
    EXPECT_EQ(sys::UuidRfc4122("not a guid").ToString(), kZeroText);
}

} // namespace
