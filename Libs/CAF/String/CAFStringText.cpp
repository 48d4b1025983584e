/*
 * Converts between UTF-16 units and UTF-8, 8-bit and 32-bit text. DecodeUtf8 checks and decodes
 * UTF-8 into UTF-16, rejecting overlong forms, surrogate code points and values past U+10FFFF.
 * Encode goes the other way: it joins surrogate pairs and either throws on an unpaired half or
 * replaces it. InitUtf8 picks the ASCII path, the decoder or the 8-bit fallback. The remaining
 * functions measure lengths, fill caller buffers (or answer a size query) and compare 8-bit text.
 */
#include "CAF/String/CAFString.h"

#include "CAF/String/StringText.h"

#include <cstring>
#include <stdexcept>

namespace CAF {
namespace text {
namespace {

// Holds a decoded lead byte: the sequence length, its payload bits, and the smallest code point
// that length may encode, so overlong forms can be caught.
struct Utf8Lead {
    unsigned length;
    char32_t bits;
    char32_t minimum;
};

bool ReadLead(unsigned char byte, Utf8Lead& lead)
{
    // Lead bytes follow the UTF-8 standard. C0 and C1 could only start overlong two-byte forms,
    // and F5 and above would lie past U+10FFFF, so they are rejected, as are continuation bytes
    // 80-BF.
    if (byte < 0x80)
        lead = {1, byte, 0};
    else if (byte >= 0xC2 && byte <= 0xDF)
        lead = {2, char32_t(byte & 0x1F), 0x80};
    else if (byte >= 0xE0 && byte <= 0xEF)
        lead = {3, char32_t(byte & 0x0F), 0x800};
    else if (byte >= 0xF0 && byte <= 0xF4)
        lead = {4, char32_t(byte & 0x07), 0x10000};
    else
        return false;
    return true;
}

void AppendCodePoint(char32_t cp, std::u16string& out)
{
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
        return;
    }
    // For U+1F600, subtracting 0x10000 gives 0xF600, which yields high unit 0xD83D and low unit
    // 0xDE00.
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
}

void AppendUtf8(char32_t cp, std::string& out)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        // U+00E9 gives 0xC3 0xA9.
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

} // namespace

bool DecodeUtf8(char const* bytes, std::size_t count, std::u16string& out)
{
    auto const* s = reinterpret_cast<unsigned char const*>(bytes);
    for (std::size_t i = 0; i < count;) {
        Utf8Lead lead;
        // The whole sequence must fit in the remaining bytes, so a truncated tail fails instead of
        // reading past count.
        if (!ReadLead(s[i], lead) || lead.length > count - i)
            return false;
        char32_t cp = lead.bits;
        for (unsigned k = 1; k < lead.length; ++k) {
            // Each following byte must be a continuation byte of the form 10xxxxxx.
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms (E0 80 80 for U+0000), surrogate code points and values above U+10FFFF
        // make the whole text invalid.
        if (cp < lead.minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        AppendCodePoint(cp, out);
        i += lead.length;
    }
    // Only a fully valid text returns true; out may already hold units from a text that was then
    // rejected.
    return true;
}

namespace {

// Most names are plain ASCII: their units are copied in one pass.
std::string Encode(char16_t const* units, bool replaceUnpaired)
{
    std::size_t ascii = 0;
    while (units[ascii] != 0 && units[ascii] < 0x80)
        ++ascii;
    std::string out(ascii, '\0');
    for (std::size_t i = 0; i < ascii; ++i)
        out[i] = static_cast<char>(units[i]);
    for (units += ascii; *units; ++units) {
        char32_t cp = *units;
        // A high surrogate followed by a low one forms one code point, and the extra ++ skips the
        // low half. units[1] is read only when units[0] is a high surrogate, which cannot be the
        // terminator.
        if (IsHighSurrogate(units[0]) && IsLowSurrogate(units[1])) {
            cp = 0x10000 + ((char32_t(units[0]) - 0xD800) << 10) + (char32_t(units[1]) - 0xDC00);
            ++units;
        } else if (IsHighSurrogate(units[0]) || IsLowSurrogate(units[0])) {
            if (!replaceUnpaired)
                throw std::range_error("CAF::String: unpaired UTF-16 surrogate");
            // U+FFFD encodes as EF BF BD.
            cp = 0xFFFD;
        }
        AppendUtf8(cp, out);
    }
    return out;
}

} // namespace

std::string EncodeUtf8(char16_t const* units)
{
    return Encode(units, false);
}

std::string EncodeUtf8Replacing(char16_t const* units)
{
    return Encode(units, true);
}

} // namespace text

// Text that is not valid UTF-8 is kept byte for byte by the 8-bit rule.
void String::InitUtf8(std::string const& utf8)
{
    char const* bytes = utf8.c_str();
    // strlen stops at the first NUL in the std::string, so anything after an embedded NUL is
    // dropped.
    const std::size_t length = std::strlen(bytes);
    // Most names are plain ASCII, whose bytes widen to their own units.
    if (text::IsAscii(bytes, length)) {
        Init(bytes);
        return;
    }
    std::u16string units;
    // UTF-8 never needs more UTF-16 units than bytes, so one reservation is enough.
    units.reserve(length);
    // A failed decode falls back to byte-by-byte widening: a lone 0xE9 byte becomes U+FFE9.
    if (text::DecodeUtf8(bytes, length, units))
        InitUnits(units.c_str(), static_cast<std::uint32_t>(units.size()));
    else
        Init(bytes);
    IntegrityCheck();
}

std::string String::utf8StdString() const
{
    return text::EncodeUtf8(A);
}

std::uint32_t String::StrLenUTF16(char16_t const* text)
{
    std::uint32_t length = 0;
    // The text must not be null.
    while (text[length])
        ++length;
    return length;
}

std::uint32_t String::StrLenUTF32(unsigned int const* text)
{
    std::uint32_t length = 0;
    while (text[length])
        ++length;
    return length;
}

void String::ConvertStr(char16_t const* text, std::string& out)
{
    out.clear();
    // Only each unit's low byte is kept, so units above 0xFF lose their high byte.
    for (; *text; ++text)
        out.push_back(static_cast<char>(*text & 0xFF));
}

unsigned long String::ConvertAnsiToUtf16(char const* text, char16_t* buffer, unsigned long size)
{
    // needed counts the terminator, and a null text needs 1.
    const unsigned long needed = (text ? std::strlen(text) : 0) + 1;
    // A null buffer or zero size is a size query that returns the units needed. A buffer that is
    // too small is left untouched and gets 0.
    if (!buffer || size == 0)
        return needed;
    if (size < needed)
        return 0;
    for (unsigned long i = 0; i + 1 < needed; ++i)
        buffer[i] = text::Widen(text[i]);
    buffer[needed - 1] = 0;
    return needed;
}

unsigned long String::ConvertUTF32ToUTF16(unsigned int const* text, char16_t* buffer, unsigned long size)
{
    const unsigned long length = StrLenUTF32(text);
    // Unlike ConvertAnsiToUtf16, the result here excludes the terminator, though the buffer must
    // still hold it. Units are cut to 16 bits, not split into surrogate pairs.
    if (!buffer || size == 0)
        return length;
    if (size < length + 1)
        return 0;
    for (unsigned long i = 0; i < length; ++i)
        buffer[i] = static_cast<char16_t>(text[i]);
    buffer[length] = 0;
    return length;
}

namespace {

// The C locale's letters; bytes from 0x80 up are never letters.
bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

int CompareStr(char const* a, char const* b)
{
    // The lengths are used only to order two differing bytes that are both non-letters.
    const std::size_t lengthA = std::strlen(a);
    const std::size_t lengthB = std::strlen(b);
    for (std::size_t i = 0;; ++i) {
        if (a[i] == 0)
            return b[i] == 0 ? 0 : -1;
        if (b[i] == 0)
            return 1;
        if (a[i] == b[i])
            continue;
        // When either byte is a letter, or the lengths are equal, the bytes decide as signed
        // chars; otherwise the shorter text sorts first. In "a-" against "a.b", '-' and '.'
        // differ, neither is a letter, and the lengths are 2 and 3, so the result is -1.
        if (IsLetter(a[i]) || IsLetter(b[i]) || lengthA == lengthB)
            return static_cast<signed char>(a[i]) < static_cast<signed char>(b[i]) ? -1 : 1;
        return lengthA < lengthB ? -1 : 1;
    }
}

} // namespace CAF
