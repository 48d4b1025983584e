#pragma once

// One hexadecimal digit, read the same way by every library: the C locale's
// own digit tests would follow the user's locale, and hexadecimal text is
// stored in files.

namespace sys {

// The value of a digit of either case, -1 for any other character.
template <class C>
constexpr int HexDigitValue(C c)
{
    if (c >= C('0') && c <= C('9')) return int(c - C('0'));
    if (c >= C('A') && c <= C('F')) return int(c - C('A')) + 10;
    if (c >= C('a') && c <= C('f')) return int(c - C('a')) + 10;
    return -1;
}

constexpr bool IsHexDigit(char c) { return HexDigitValue(c) >= 0; }

} // namespace sys
