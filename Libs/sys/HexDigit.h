#pragma once

// Hexadecimal digits, read and written the same way by every library: the C
// locale's own digit tests would follow the user's locale, and hexadecimal
// text is stored in files.

#include <cstdint>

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

} // namespace sys
