/*
 * Reads and writes single hexadecimal digits, leaving the digit tables to the sys helpers except
 * in FromHex, which compares character ranges itself.
 */
#include "util/Hex.h"

#include "Base/Assert.h"
#include "sys/HexDigit.h"

namespace utl {

bool IsHexDigit(char c)
{
    return sys::IsHexDigit(c);
}

int GetHexDigit(char const*& cursor)
{
    const int value = sys::HexDigitValue(*cursor++);
    // Only reached for checked text; anything else decodes as some digit, never out of range.
    return value & 0x0F;
}

unsigned char Get2Hex(char const*& cursor)
{
    const int high = GetHexDigit(cursor);
    const int low = GetHexDigit(cursor);
    // The first digit is the high nibble: "3F" gives 3 * 16 + 15 = 63.
    return static_cast<unsigned char>(high * 16 + low);
}

int FromHex(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // Letters run to Z, not F, so 'G' gives 16 and 'z' gives 35.
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return -1;
}

char ToHexLower(int v)
{
    KS_ASSERT(v >= 0 && v <= 16);
    return sys::HexDigitChar(static_cast<unsigned>(v), sys::HexCase::Lower);
}

char ToHexUpper(int v)
{
    KS_ASSERT(v >= 0 && v <= 16);
    return sys::HexDigitChar(static_cast<unsigned>(v), sys::HexCase::Upper);
}

} // namespace utl
