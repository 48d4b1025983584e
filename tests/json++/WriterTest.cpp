/*
 * Checks the exact bytes the jsonxx writer produces. Containers open and close on their own lines,
 * each member is indented one tab per depth, members but the last end with a comma, the last ends
 * with a blank before the newline, and object keys come out in byte order. Documents are built
 * with the stream operator or parsed from text, then the output of json(), write(JSON), reformat()
 * and Compact() is compared with literal strings. Numbers must match printf's "%.19Lg". A
 * write-parse-write round trip, a comma-decimal locale and several first writers on threads must
 * all leave the bytes unchanged.
 */
#include "Support/CommaLocale.h"
#include "json++/jsonxx.h"

#include "JsonTest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <locale>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

namespace {

// Builds a small document out of order: members are inserted as b, a, c, and ExampleByteForByte
// expects them written as a, b, c.
Object ExampleObject()
{
    Array a;
    a << true << "x";
    Object object;
    // Each << alternates key and value, so "b" maps to 1, "a" to the array and "c" to an empty
    // object.
    object << "b" << 1 << "a" << a << "c" << Object();
    return object;
}

TEST(WriterTest, ExampleByteForByte)
{
    // Traced: the last member of each container ("x" in the array, "c" in the object) ends with a
    // blank instead of a comma, and the empty object still takes two lines, its closing brace
    // indented one tab.
    EXPECT_EQ(ExampleObject().json(),
              "{\n"
              "\t\"a\": [\n"
              "\t\ttrue,\n"
              "\t\t\"x\" \n"
              "\t],\n"
              "\t\"b\": 1,\n"
              "\t\"c\": {\n"
              "\t} \n"
              "} \n");
}

TEST(WriterTest, Layouts)
{
    struct Case {
        const char* name;
        const char* text;
        const char* want;
    };
    // Keys are ordered by byte value: 'Z' is 0x5A, '_' is 0x5F and 'a' is 0x61, so they come out
    // as Z, _, a. An empty container still takes two lines.
    const Case kCases[] = {
        {"empty document", "{}", "{\n} \n"},
        {"one element ends with blank", "{\"a\": [5]}", "{\n\t\"a\": [\n\t\t5 \n\t] \n} \n"},
        {"empty array inside", "{\"k\": [], \"z\": null}", "{\n\t\"k\": [\n\t],\n\t\"z\": null \n} \n"},
        {"keys in byte order",
         "{\"a\": 1, \"Z\": 2, \"_\": 3}",
         "{\n\t\"Z\": 2,\n\t\"_\": 3,\n\t\"a\": 1 \n} \n"},
        {"nested depth",
         "{\"o\": {\"p\": [[false]]}}",
         "{\n\t\"o\": {\n\t\t\"p\": [\n\t\t\t[\n\t\t\t\tfalse \n\t\t\t] \n\t\t] \n\t} \n} \n"},
        {"empty key is written", "{\"\": 1}", "{\n\t\"\": 1 \n} \n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Object object;
        // ASSERT ends the whole test at the first text that fails to parse, so later cases are not
        // run.
        ASSERT_TRUE(object.parse(std::string(c.text)));
        EXPECT_EQ(object.json(), c.want);
    }
}

TEST(WriterTest, ArrayDocument)
{
    Array array;
    array << 1 << Value(Array());
    // A nested empty array is written like the empty object: an opening bracket, then a closing
    // one at the nested depth with its trailing blank.
    EXPECT_EQ(array.json(), "[\n\t1,\n\t[\n\t] \n] \n");
    EXPECT_EQ(Array().json(), "[\n] \n");
}

TEST(WriterTest, Escapes)
{
    struct Case {
        const char* name;
        std::string text;
        const char* want;
    };
    const Case kCases[] = {
        {"tab slash quote", "\t/\"", "\"\\t\\/\\\"\""},
        {"backslash", "a\\b", "\"a\\\\b\""},
        {"short escapes", "\b\f\n\r", "\"\\b\\f\\n\\r\""},
        {"byte 1", "\x01", "\"\\u0001\""},
        {"byte 31", "\x1f", "\"\\u001f\""},
        {"nul", std::string(1, '\0'), "\"\\u0000\""},
        {"delete and utf-8 copied", "\x7f\xC3\xA9\xF0\x9F\x98\x80", "\"\x7f\xC3\xA9\xF0\x9F\x98\x80\""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The text serves as both key and value, so key escaping is checked against the same
        // expectation.
        Object object(c.text, c.text);
        const std::string want = std::string("{\n\t") + c.want + ": " + c.want + " \n} \n";
        EXPECT_EQ(object.json(), want);
    }
}

// The text goes straight into the string's storage: escapes that grow a
// long text six-fold, and a buffer that held a longer text before.
TEST(WriterTest, LongEscapedTextsAndAReusedBuffer)
{
    const std::string controls(20000, '\x01');
    std::string escaped;
    for (std::size_t i = 0; i < controls.size(); ++i)
        escaped += "\\u0001";
    Object object(controls, controls);
    const std::string want = "{\n\t\"" + escaped + "\": \"" + escaped + "\" \n} \n";
    EXPECT_EQ(object.json(), want);
    // The target already holds 300000 characters, more than the roughly 240000 of want, so
    // equality shows json(text) keeps none of the old content.
    std::string text = std::string(300000, 'x');
    object.json(text);
    EXPECT_EQ(text, want);
    // Then a short document goes into the same, now long, string.
    Object("k", 1).json(text);
    EXPECT_EQ(text, "{\n\t\"k\": 1 \n} \n");
}

TEST(WriterTest, NumbersWithNineteenDigits)
{
    struct Case {
        const char* name;
        Number number;
        const char* want;
    };
    // These follow printf's %g rules at 19 significant digits: 1e18 (exponent 18) stays
    // positional, while 1e19 reaches 19 and switches to e-notation. 0.0001 (exponent -4) stays
    // positional, 0.00001 (exponent -5) does not. 0.1 taken from a double shows its binary error
    // in the last digits. Infinities and NaN are written as null.
    const Case kCases[] = {
        {"integer", 255, "255"},
        {"negative integer", -42, "-42"},
        {"zero", 0, "0"},
        {"negative zero", -0.0L, "-0"},
        {"half", 0.5L, "0.5"},
        {"18 digits", 123456789012345678.0L, "123456789012345678"},
        {"ten to 18", 1e18L, "1000000000000000000"},
        {"ten to 19", 1e19L, "1e+19"},
        {"ten to 20", 1e20L, "1e+20"},
        {"ten to 21", 1e21L, "1e+21"},
        {"small", 0.00001L, "1e-05"},
        {"ten to -4", 0.0001L, "0.0001"},
        {"double nearest 0.1", 0.1, "0.1000000000000000056"},
        {"one third", 1.0L / 3, "0.3333333333333333333"},
        {"huge", 1.5e300L, "1.5e+300"},
        {"infinity", std::numeric_limits<Number>::infinity(), "null"},
        {"minus infinity", -std::numeric_limits<Number>::infinity(), "null"},
        {"nan", std::numeric_limits<Number>::quiet_NaN(), "null"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A one-element array puts the number between "[\n\t" and " \n] \n".
        Array array(Value(c.number));
        EXPECT_EQ(array.json(), std::string("[\n\t") + c.want + " \n] \n");
    }
}

std::string NumberText(Number number)
{
    const std::string text = Array(Value(number)).json();
    // Strips the 3 characters of "[\n\t" and the 5 of " \n] \n". For 255 the text is 11 characters
    // long and substr(3, 3) gives "255".
    return text.substr(3, text.size() - 3 - 5);
}

std::string Printf19(Number number)
{
    char buffer[64];
    // 19 significant digits, trailing zeros dropped; the longest form, such as
    // -1.234567890123456789e+4932, has 27 characters and fits the 64-byte buffer.
    std::snprintf(buffer, sizeof buffer, "%.19Lg", number);
    return buffer;
}

// Most numbers are written from their exact decimal digits, the rest by
// printf; every one must come out as "%.19Lg" writes it.
TEST(WriterTest, NumbersMatchPrintf)
{
    // A fixed seed, so every run checks the same numbers.
    std::mt19937_64 random(2024);
    std::vector<Number> numbers = {
        12345678901234567895.0L, // a tie at the 19th digit: to even
        12345678901234567885.0L,
        9999999999999999999.5L, // rounds up to 10^19
        0.99999999999999999995L,
        1e-9L,
        1e-10L,
        1e56L,
        1e57L,
        5e-324L,
        1.18e-4932L,
        std::numeric_limits<Number>::max(),
        std::numeric_limits<Number>::denorm_min(),
    };
    for (int i = 0; i < 20000; ++i) {
        // The top 63 random bits over 2^63 give a mantissa in [0, 1), which is then scaled by 2 to
        // a power from -100 to 99 with a random sign.
        const Number mantissa = static_cast<Number>(random() >> 1) / static_cast<Number>(1ULL << 63);
        const int exponent = static_cast<int>(random() % 200) - 100;
        numbers.push_back(std::ldexp(mantissa, exponent) * (random() % 2 ? 1 : -1));
        // Values with at most three decimals, such as 123.456, computed in double and then
        // converted to Number.
        numbers.push_back(static_cast<double>(random() % 1000000) / 1000.0);
    }
    for (const Number number : numbers) {
        // The trace shows printf's form, which names the failing number.
        SCOPED_TRACE(Printf19(number));
        EXPECT_EQ(NumberText(number), Printf19(number));
    }
}

// Gathers the writer's harder cases in one document: quotes, a slash and a tab in strings, UTF-8
// and control bytes, null, false, empty containers, numbers with up to 18 significant digits, an
// exponent and a negative value.
Object FixtureLike()
{
    Array ranges;
    for (int i = 0; i < 4; ++i) {
        Object range;
        range << "Low" << i * 64 << "High" << i * 64 + 63 << "Name"
              << "Step \"" + std::to_string(i) + "\"";
        ranges << range;
    }
    Object mode;
    mode << "Name"
         << "Mode 1 / 16\tbit"
         << "Channels" << 16 << "Ranges" << ranges << "Scale" << 0.123456789012345678L << "Tiny" << 1.25e-7L
         << "Big" << 6.02214076e23L << "Negative" << -273.15L << "Hidden" << false << "Gone" << jsonxx::Null()
         << "Unicode"
         << "Gr\xC3\xBCn \xE4\xB8\xAD"
         << "Control" << std::string("\x01\x1f", 2) << "Empty" << Object() << "None" << Array();
    // An empty key, written like any other key.
    mode.import("", "empty key");
    Object fixture;
    fixture << "Mode" << mode << "Manufacturer"
            << "Acme"
            << "Version" << 3;
    return fixture;
}

// Fixed point: parsing the written text and writing it again gives the same bytes, and reformat
// leaves the text unchanged.
void ExpectFixedPoint(const Object& object)
{
    const std::string first = object.json();
    Object parsed;
    // A fatal failure here returns only from this helper, and the calling test goes on.
    ASSERT_TRUE(parsed.parse(first));
    EXPECT_EQ(parsed.json(), first);
    EXPECT_EQ(jsonxx::reformat(first), first);
}

TEST(WriterTest, WriteParseWriteIsFixedPoint)
{
    ExpectFixedPoint(FixtureLike());
}

TEST(WriterTest, CommaLocaleChangesNoByte)
{
    // The reference, written before the scoped locale is installed.
    const std::string inC = FixtureLike().json();
    ks::test::ScopedLocale locale;
    KS_SKIP_UNLESS_ACTIVE(locale);
    EXPECT_EQ(FixtureLike().json(), inC);
    // Proves the reference carries a decimal point, so the equality above compares against
    // dot-decimal text.
    EXPECT_NE(inC.find("-273.15"), std::string::npos);
    ExpectFixedPoint(FixtureLike());
}

TEST(WriterTest, ReformatNeedsAContainer)
{
    struct Case {
        const char* name;
        std::string text;
        const char* want;
    };
    // reformat accepts a leading control byte, single quotes and a trailing comma in an array. For
    // a scalar, a syntax error or empty input it gives an empty string.
    const Case kCases[] = {
        {"object", std::string("\x01 {'b':1,'a':2}"), "{\n\t\"a\": 2,\n\t\"b\": 1 \n} \n"},
        {"array", "[1,]", "[\n\t1 \n] \n"},
        {"scalar", "1", ""},
        {"broken", "{\"a\" 1}", ""},
        {"empty", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The string and stream overloads must give the same result.
        EXPECT_EQ(jsonxx::reformat(c.text), c.want);
        std::istringstream input(c.text);
        EXPECT_EQ(jsonxx::reformat(input), c.want);
    }
}

TEST(WriterTest, WriteJsonFormatIsJson)
{
    EXPECT_EQ(ExampleObject().write(jsonxx::JSON), ExampleObject().json());
}

TEST(CompactWriterTest, OneLine)
{
    Object object = ExampleObject();
    object << "s"
           << "q\"\x01\xC3\xA9"
           << "n" << jsonxx::Null() << "h" << 0.5;
    // Compact output is one line with ", " between members and no trailing blank, and an empty
    // object is written as "{}". Keys are still sorted and strings escaped as by the indented
    // writer.
    EXPECT_EQ(Compact(object),
              "{\"a\": [true, \"x\"], \"b\": 1, \"c\": {}, \"h\": 0.5, \"n\": null, "
              "\"s\": \"q\\\"\\u0001\xC3\xA9\"}");
}

TEST(CompactWriterTest, KeepsStreamFormatButNeverDecimalComma)
{
    ks::test::ScopedLocale global;
    KS_SKIP_UNLESS_ACTIVE(global);
    std::ostringstream text;
    text.imbue(std::locale("de_DE.UTF-8"));
    text.precision(3);
    // The stream's precision of 3 is applied, so 1.23456 gives 1.23, but the German locale's
    // decimal comma is not; infinity still becomes null.
    text << Value(1.23456L) << ' ' << Value(std::numeric_limits<Number>::infinity());
    EXPECT_EQ(text.str(), "1.23 null");
    // The stream keeps its imbued locale after the writes.
    EXPECT_EQ(text.getloc().name(), std::locale("de_DE.UTF-8").name());
}

// The escape table is built by whichever writer comes first.
TEST(WriterThreadTest, FirstWritersOnSeveralThreads)
{
    // Each thread writes into its own slot, and all joins finish before any result is read.
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    for (std::string& result : results)
        threads.emplace_back([&result] { result = FixtureLike().json(); });
    for (std::thread& thread : threads)
        thread.join();
    const std::string want = FixtureLike().json();
    for (const std::string& result : results)
        EXPECT_EQ(result, want);
}

} // namespace
