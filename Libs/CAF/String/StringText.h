#pragma once

// Conversions behind CAF::String that have no place in its interface.

#include <algorithm>
#include <cstddef>
#include <string>

namespace CAF {
namespace text {

// The 8-bit rule: a byte becomes one unit, with sign extension.
inline char16_t Widen(char byte)
{
    return static_cast<char16_t>(static_cast<signed char>(byte));
}

// Plain ASCII, whose bytes are their own units in UTF-8 and UTF-16 alike.
inline bool IsAscii(char const* bytes, std::size_t count)
{
    return std::all_of(bytes, bytes + count, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Strict UTF-8: false for malformed, overlong or truncated sequences, surrogate
// code points and anything above U+10FFFF.
bool DecodeUtf8(char const* bytes, std::size_t count, std::u16string& out);

// Throws std::range_error on an unpaired surrogate.
std::string EncodeUtf8(char16_t const* units);
// For text from outside, which must convert whatever it holds: an unpaired
// surrogate becomes U+FFFD.
std::string EncodeUtf8Replacing(char16_t const* units);

} // namespace text
} // namespace CAF
