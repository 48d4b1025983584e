#include "Support/CommaLocale.h"
#include "json++/jsonxx.h"

#include "JsonTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

namespace {

// Parses the text as one value and returns its string, or "<failed>".
std::string StringOf(const std::string& text)
{
    Value value;
    if (!value.parse(text) || !value.is<String>())
        return "<failed>";
    return value.get<String>();
}

// An escape the reader does not know, or \' inside double quotes, keeps its backslash. Raw control
// bytes are taken as they are, and a trailing backslash or a missing closing quote fails.
TEST(ReaderStringTest, Escapes)
{
    struct Case {
        const char* name;
        std::string text;
        std::string want;
    };
    const Case kCases[] = {
        {"two-character escapes", R"("\/\\\b\f\n\r\t")", "/\\\b\f\n\r\t"},
        {"escaped double quote", R"("a\"b")", "a\"b"},
        {"escaped single quote", R"('a\'b')", "a'b"},
        {"other quote stays escaped", R"("a\'b")", "a\\'b"},
        {"unknown escape keeps backslash", R"("\x41")", "\\x41"},
        {"control bytes as they are", std::string("\"\x01\t\n\"", 5), "\x01\t\n"},
        {"backslash at the end", "\"ab\\", "<failed>"},
        {"no closing quote", "\"ab", "<failed>"},
        {"utf-8 kept", "\"K\xC3\xB6ln\"", "K\xC3\xB6ln"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringOf(c.text), c.want);
    }
}

// Plain runs are scanned several bytes at a time: an escape or the closing
// quote is found at every offset, and the other quote and high bytes pass.
TEST(ReaderStringTest, EscapesAndQuotesAtEveryOffset)
{
    // The escape or closing quote follows offset plain bytes, 0 to 19, with offset % 9 bytes of
    // 0xE9 after or before it, so it lands at every position of a multi-byte scan. A double quote
    // inside single quotes is plain text.
    for (size_t offset = 0; offset < 20; ++offset) {
        SCOPED_TRACE(offset);
        const std::string run(offset, 'x');
        const std::string high(offset % 9, '\xE9');
        EXPECT_EQ(StringOf("\"" + run + "\\n" + high + "\""), run + "\n" + high);
        EXPECT_EQ(StringOf("'" + high + "\"" + run + "'"), high + "\"" + run);
        EXPECT_EQ(StringOf("\"" + run), "<failed>");
    }
}

// \u escapes decode to UTF-8; a surrogate pair is one code point.
TEST(ReaderStringTest, UnicodeEscapesGiveUtf8)
{
    struct Case {
        const char* name;
        const char* text;
        std::string want;
    };
    const Case kCases[] = {
        {"ascii", R"("\u0041")", "A"},
        {"latin-1", R"("\u00e9")", "\xC3\xA9"},
        {"upper-case digits", R"("\u00E9")", "\xC3\xA9"},
        {"cjk", R"("\u4e2d")", "\xE4\xB8\xAD"},
        {"last of the plane", R"("\uffff")", "\xEF\xBF\xBF"},
        {"nul byte", R"("a\u0000b")", std::string("a\0b", 3)},
        {"surrogate pair", R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
        {"highest code point", R"("\udbff\udfff")", "\xF4\x8F\xBF\xBF"},
        {"lone high surrogate", R"("\ud83dx")", "\xEF\xBF\xBDx"},
        {"high then escape", R"("\ud83d\n")", "\xEF\xBF\xBD\n"},
        {"high then high-low", R"("\ud83d\ud83d\ude00")", "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"high then non-surrogate",
         R"("\ud83d\u0041")",
         "\xEF\xBF\xBD"
         "A"},
        {"lone low surrogate", R"("\ude00")", "\xEF\xBF\xBD"},
        {"high then short low", R"("\ud83d\ude0")", "\xEF\xBF\xBD\xE0\xB7\xA0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringOf(c.text), c.want);
    }
}

// Up to four hex digits are read; the first other character ends the escape
// and stays in the string, a closing quote too.
TEST(ReaderStringTest, ShortUnicodeEscapesStopAtTheFirstOtherCharacter)
{
    struct Case {
        const char* name;
        const char* text;
        std::string want;
    };
    const Case kCases[] = {
        {"not hexadecimal", R"("a\uzzzzb")", "azzzzb"},
        {"one digit then letter", R"("\u4g00")", "\x04g00"},
        {"two digits then quote", R"("\u41")", "A"},
        {"three digits then text", R"("\u0e9x")", "\xC3\xA9x"},
        {"five digits", R"("\u00411")", "A1"},
        {"nothing after", R"("\u")", ""},
        {"at the end of the input", R"("\u41)", "<failed>"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StringOf(c.text), c.want);
    }

    // Inside an object, the quote that ends a short escape still closes the string, so member b is
    // read too.
    Object object;
    ASSERT_TRUE(object.parse(std::string(R"({"a":"\u41","b":1})")));
    EXPECT_EQ(Compact(object), "{\"a\": \"A\", \"b\": 1}");
}

TEST(ReaderNumberTest, Forms)
{
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        Number want;
    };
    // Plus signs, a missing digit on either side of the point, and leading zeros are accepted. A
    // zero mantissa gives 0 for any exponent, and an exponent too low gives 0. An exponent too
    // high fails, as do a bare e, sign or point.
    const Case kCases[] = {
        {"integer", "255", true, 255},
        {"negative", "-17", true, -17},
        {"plus sign", "+3", true, 3},
        {"fraction", "0.5", true, 0.5L},
        {"no leading digit", ".25", true, 0.25L},
        {"no trailing digit", "2.", true, 2},
        {"exponent", "1.5e3", true, 1500},
        {"negative exponent", "25E-1", true, 2.5L},
        {"long mantissa", "1234567890123456789012", true, 1234567890123456789012.0L},
        {"19 digits", "9999999999999999999", true, 9999999999999999999.0L},
        {"leading zeros", "-000.000125", true, -0.000125L},
        {"negative zero", "-0", true, -0.0L},
        {"zero with huge exponent", "0e99999999999", true, 0},
        {"exponent beyond exact powers", "1e300", true, 1e300L},
        {"below extended range", "1e-5000", true, 0},
        {"beyond extended range", "1e5000", false, 0},
        {"exponent without digits", "1e", false, 0},
        {"sign only", "-", false, 0},
        {"point only", ".", false, 0},
        {"infinity text", "inf", false, 0},
        {"nan text", "nan", false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Value value;
        EXPECT_EQ(value.parse(std::string(c.text)), c.ok);
        if (c.ok) {
            EXPECT_EQ(value.get<Number>(), c.want);
        }
    }
}

// Numbers of up to 19 digits within 10^+-27 take a fast path, the others
// strtold; both must give the value strtold gives, sign of zero included.
TEST(ReaderNumberTest, EveryFormMatchesStrtold)
{
    // The fixed seed repeats the same cases. Texts have 1 to 22 digits, an optional minus sign,
    // and a point at any place from first to last; for example, "123" with 3 picked gives ".123".
    // A third of them also get an exponent from -40 to 39.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 40000; ++i) {
        const int digits = 1 + static_cast<int>(random() % 22);
        std::string text = random() % 2 ? "-" : "";
        for (int d = 0; d < digits; ++d)
            text += static_cast<char>('0' + random() % 10);
        text.insert(text.size() - random() % (digits + 1), ".");
        if (random() % 3 == 0)
            text += "e" + std::to_string(static_cast<int>(random() % 80) - 40);
        SCOPED_TRACE(text);
        Value value;
        ASSERT_TRUE(value.parse(text));
        const Number want = std::strtold(text.c_str(), nullptr);
        EXPECT_EQ(value.get<Number>(), want);
        // EXPECT_EQ treats -0 and 0 as equal, so the sign is checked on its own.
        EXPECT_EQ(std::signbit(value.get<Number>()), std::signbit(want));
    }
}

using ReaderCommaLocale = ks::test::CommaLocaleTest;

TEST_F(ReaderCommaLocale, DecimalPointStaysAPoint)
{
    // Confirms the fixture switched the C locale to a decimal comma; otherwise the test would
    // prove nothing.
    ASSERT_EQ(std::strtod("0,5", nullptr), 0.5) << "the locale must use a decimal comma";

    Object object;
    ASSERT_TRUE(object.parse(std::string("{\"a\": 0.5, \"b\": -1.25e2, \"c\": 0.123456789}")));
    EXPECT_EQ(object.get<Number>("a"), 0.5L);
    EXPECT_EQ(object.get<Number>("b"), -125);
    EXPECT_EQ(object.get<Number>("c"), 0.123456789L);
    // A comma does not join the digits, so "0,5" is not read as 0.5 and the parse fails.
    EXPECT_FALSE(object.parse(std::string("{\"a\": 0,5}")));
}

} // namespace
