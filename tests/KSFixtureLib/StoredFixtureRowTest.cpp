/*
 * Checks that decoding a stored enciphered-hex class straight from its bytes gives the same
 * outcome as the older path through text, for well-formed digits and for upper case, bytes after a
 * zero, a zero inside, non-ASCII characters, invalid UTF-8, odd or tiny lengths and whole blocks
 * that are no JSON. Each outcome is reduced to the class's JSON or a marker of what was thrown, so
 * the two paths are compared as strings.
 */
#include "KSFixtureLib/StoredFixtureRow.h"

#include "CAF/String/StringText.h"
#include "StoreTestUtil.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace store_test;

// The decoding of a stored enciphered text as it was before the digits were
// read straight from the stored bytes: the bytes up to a zero byte, copied
// when they are ASCII, else read as UTF-8 text whose units give their low
// bytes.
std::unique_ptr<lxe::FixtureClass> DecodedAsText(QByteArray const& bytes)
{
    // Only the bytes before the first zero count; with none, the whole array.
    const int end = bytes.indexOf('\0');
    const auto length = static_cast<std::size_t>(end < 0 ? bytes.size() : end);
    // All-ASCII content is handed to the class as it stands.
    if (CAF::text::IsAscii(bytes.constData(), length)) {
        std::string digits(bytes.constData(), length);
        return std::make_unique<lxe::FixtureClass>(digits, 0);
    }
    return lxe::DecodeFixtureClass(lxe::kFixtureFormatEncipheredHex, lxe::StoredDataText(bytes), 0);
}

// The class's JSON, or what was thrown.
std::string DecodeOutcome(std::function<std::unique_ptr<lxe::FixtureClass>()> const& decode)
{
    try {
        return decode()->JsonText();
    } catch (int) {
        return "<int thrown>";
    } catch (...) {
        return "<other thrown>";
    }
}

TEST(StoredFixtureRowTest, DigitsDecodedFromTheBytesGiveWhatTheTextGave)
{
    std::string digits;
    MakeClass("Spot", "Acme", {4, 8})->EncryptedHexText(digits);
    // The cases below replace the first '0', so the text must hold one.
    ASSERT_NE(digits.find('0'), std::string::npos);
    std::string upper = digits;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string dotted = digits;
    // U+0130, whose low byte is the digit "0".
    dotted.replace(dotted.find('0'), 1, "\xC4\xB0");
    std::string accented = digits;
    accented.replace(accented.find('0'), 1, "\xC3\xA9");
    std::string invalid = digits;
    invalid.replace(invalid.find('0'), 1, "\xFF");
    struct Case {
        char const* name;
        QByteArray bytes;
        bool decodes;
    };
    const Case kCases[] = {
        {"as written", QByteArray::fromStdString(digits), true},
        {"upper-case digits", QByteArray::fromStdString(upper), true},
        {"bytes after a zero", QByteArray::fromStdString(digits + std::string("\0zz", 3)), true},
        {"a zero inside",
         QByteArray::fromStdString(digits.substr(0, 40) + std::string("\0", 1) + digits),
         false},
        {"a character whose low byte is a digit", QByteArray::fromStdString(dotted), true},
        {"a character whose low byte is none", QByteArray::fromStdString(accented), false},
        {"a byte that is no UTF-8", QByteArray::fromStdString(invalid), false},
        {"odd length", QByteArray::fromStdString(digits.substr(1)), false},
        {"one byte", QByteArray("00"), false},
        {"empty", QByteArray(), false},
        {"whole blocks of no JSON", QByteArray("00112233445566778899aabbccddeeff"), false},
    };
    for (Case const& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string now = DecodeOutcome(
            [&c] { return lxe::DecodeStoredClass(lxe::kFixtureFormatEncipheredHex, c.bytes, 0); });
        EXPECT_EQ(now, DecodeOutcome([&c] { return DecodedAsText(c.bytes); }));
        // Both markers start with '<' and JSON text never does, so the first character tells a
        // decoded class from a throw.
        EXPECT_EQ(now.front() != '<', c.decodes) << now;
    }
}

} // namespace
