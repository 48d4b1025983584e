#pragma once

// Hexadecimal digits, read and written the same way by every library: the C
// locale's own digit tests would follow the user's locale, and hexadecimal
// text is stored in files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace sys {

enum class HexCase { Lower, Upper };

// The value of a digit of either case, -1 for any other character.
template <class C>
constexpr int HexDigitValue(C c)
{
    if (c >= C('0') && c <= C('9'))
        return int(c - C('0'));
    if (c >= C('A') && c <= C('F'))
        return int(c - C('A')) + 10;
    if (c >= C('a') && c <= C('f'))
        return int(c - C('a')) + 10;
    return -1;
}

constexpr bool IsHexDigit(char c)
{
    return HexDigitValue(c) >= 0;
}

// The digit for a value from 0 to 15; from 10 on, letters of the given case.
constexpr char HexDigitChar(unsigned value, HexCase letters)
{
    return static_cast<char>(value < 10 ? '0' + value
                                        : (letters == HexCase::Upper ? 'A' : 'a') + (value - 10));
}

// Writes the byte as two digits, the high one first, and moves the cursor on.
template <class C>
void WriteHexByte(C*& cursor, std::uint8_t byte, HexCase letters)
{
    *cursor++ = C(HexDigitChar(byte >> 4, letters));
    *cursor++ = C(HexDigitChar(byte & 0xF, letters));
}

// The two lower-case digits of every byte, for long texts.
inline constexpr std::array<std::array<char, 2>, 256> kLowerHexPairs = [] {
    std::array<std::array<char, 2>, 256> pairs{};
    for (unsigned byte = 0; byte < 256; ++byte)
        pairs[byte] = {HexDigitChar(byte >> 4, HexCase::Lower), HexDigitChar(byte & 0xF, HexCase::Lower)};
    return pairs;
}();

// Writes the bytes as 2 * count lower-case digits at out. Written from the
// end, so out may be the bytes' own buffer (grown to the text's length).
inline void WriteLowerHex(char* out, std::uint8_t const* bytes, std::size_t count)
{
    for (std::size_t i = count; i-- > 0;)
        std::memcpy(out + 2 * i, kLowerHexPairs[bytes[i]].data(), 2);
}

} // namespace sys
