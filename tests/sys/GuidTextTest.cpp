/*
 * Tests the hex helpers behind GUID text: which characters count as hex digits, and reading a
 * fixed number of digits sized by the target type. It also round-trips the braced UUID form and
 * checks the byte order when converting between _GUID and CFUUIDBytes.
 */
#include "sys/GuidText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(GuidTextTest, IsHexDigit)
{
    const std::string digits = "0123456789ABCDEFabcdef";
    // Every char value from -128 to 127 is checked, so negative chars are covered too.
    for (int c = -128; c < 128; ++c) {
        const char ch = static_cast<char>(c);
        EXPECT_EQ(sys::IsHexDigit(ch), ch != '\0' && digits.find(ch) != std::string::npos) << c;
    }
}

TEST(GuidTextTest, FromHexReadsAFixedNumberOfDigits)
{
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        unsigned int value;
        std::ptrdiff_t advance;
    };
    // An unsigned int takes exactly eight digits. On "12x45678" the read fails with 0x12 held and
    // the cursor three places on, just past the bad character. On "1234" it stops one place past
    // the terminating NUL.
    const Case kCases[] = {
        {"eight digits", "89abCDEF", true, 0x89ABCDEFu, 8},
        {"stops after eight", "0000000123", true, 1u, 8},
        {"bad digit", "12x45678", false, 0x12u, 3},
        {"end of text", "1234", false, 0x1234u, 5},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const char* cursor = c.text;
        unsigned int value = 99;
        EXPECT_EQ(utl::FromHex(cursor, value), c.ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(cursor - c.text, c.advance);
    }
    // An unsigned short takes four digits: "beef" gives 0xBEEF and leaves the cursor at "cafe".
    const char* cursor = "beefcafe";
    unsigned short shortValue = 0;
    EXPECT_TRUE(utl::FromHex(cursor, shortValue));
    EXPECT_EQ(shortValue, 0xBEEF);
    EXPECT_STREQ(cursor, "cafe");
}

TEST(GuidTextTest, UuidFromHexAndToHexRoundTrip)
{
    const char text[] = "{00112233-4455-6677-8899-aabbccddeeff}";
    const char* cursor = text;
    std::uint32_t d1 = 0;
    std::uint16_t d2 = 0, d3 = 0;
    std::uint8_t d4[8] = {};
    // Parsing stops on the closing brace without consuming it.
    ASSERT_TRUE(sys::UuidFromHex(cursor, d1, d2, d3, d4));
    EXPECT_EQ(*cursor, '}');
    char out[38];
    char* writer = out;
    // UuidToHex writes all 38 characters, braces included, with no NUL and with lower-case hex
    // digits, so the output matches the input text.
    sys::UuidToHex(writer, d1, d2, d3, d4);
    EXPECT_EQ(writer - out, 38);
    EXPECT_EQ(std::string(out, 38), text);
}

TEST(GuidTextTest, ByteOrderConversions)
{
    // The fields are laid out most significant byte first. Data1 0x01020304 becomes bytes 01 02 03
    // 04, so this GUID yields the bytes 1 to 16 in order.
    const _GUID guid = {0x01020304, 0x0506, 0x0708, {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10}};
    CFUUIDBytes bytes;
    sys::ConvertFromGUID(bytes, guid);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(bytes.bytes[i], i + 1) << i;
    _GUID back{};
    sys::ConvertToGUID(back, bytes);
    EXPECT_EQ(back, guid);
}

} // namespace
