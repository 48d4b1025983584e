#pragma once

// Hexadecimal text of GUIDs: digit tests, fixed-width hexadecimal numbers, the
// 8-4-4-4-12 form and the byte-order conversions between _GUID and network order.
// Readers stop at the first character that does not fit, so they never read
// past a terminating zero.

#include "Base/ComBase.h"
#include "sys/HexDigit.h"
#include "sys/UuidPlatform.h"

#include <cstddef>
#include <cstdint>

namespace sys {

// Whether the 36 characters at text are digits with dashes at 8, 13, 18 and 23.
// The caller guarantees that 36 characters are there.
bool IsUuidBody(const char* text);

// The valid 36-character body of a GUID text of 36 characters, or of 38 in
// braces; null for a null pointer or anything else.
const char* ValidUuidBody(const char* text);

void ConvertFromGUID(CFUUIDBytes& out, const _GUID& in);
void ConvertToGUID(_GUID& out, const CFUUIDBytes& in);

} // namespace sys

namespace utl {

// Reads exactly 2 * sizeof(T) digits, most significant first. The cursor moves
// past every character examined, a failing one included; out holds the digits
// read so far.
template <class C, class T>
bool FromHex(const C*& cursor, T& out)
{
    out = 0;
    for (std::size_t i = 0; i < 2 * sizeof(T); ++i) {
        const int digit = sys::HexDigitValue(*cursor++);
        if (digit < 0)
            return false;
        out = static_cast<T>((out << 4) | static_cast<T>(digit));
    }
    return true;
}

} // namespace utl

namespace sys {

namespace detail {
template <class C>
bool ReadDash(const C*& cursor)
{
    return *cursor++ == C('-');
}

template <class C>
bool ReadBytes(const C*& cursor, std::uint8_t* out, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!utl::FromHex(cursor, out[i]))
            return false;
    }
    return true;
}

} // namespace detail

// Reads "{"? 8-4-4-4-12 digits; nothing after the last digit is examined.
template <class C>
bool UuidFromHex(const C*& cursor, std::uint32_t& data1, std::uint16_t& data2, std::uint16_t& data3,
                 std::uint8_t (&data4)[8])
{
    if (*cursor == C('{'))
        ++cursor;
    return utl::FromHex(cursor, data1) && detail::ReadDash(cursor) && utl::FromHex(cursor, data2)
        && detail::ReadDash(cursor) && utl::FromHex(cursor, data3) && detail::ReadDash(cursor)
        && detail::ReadBytes(cursor, data4, 2) && detail::ReadDash(cursor)
        && detail::ReadBytes(cursor, data4 + 2, 6);
}

// Writes the 16 bytes in order as 8-4-4-4-12 digits (36 characters, no
// terminating zero): the one writer of every GUID and UUID text.
template <class C>
void WriteUuidDigits(C*& cursor, const std::uint8_t (&bytes)[16], HexCase letters)
{
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            *cursor++ = C('-');
        WriteHexByte(cursor, bytes[i], letters);
    }
}

// Writes "{", the 36 characters with lower-case digits and "}"; no terminating zero.
template <class C>
void UuidToHex(C*& cursor, std::uint32_t data1, std::uint16_t data2, std::uint16_t data3,
               const std::uint8_t (&data4)[8])
{
    _GUID guid{data1, data2, data3, {}};
    for (int i = 0; i < 8; ++i)
        guid.Data4[i] = data4[i];
    CFUUIDBytes network;
    ConvertFromGUID(network, guid);
    *cursor++ = C('{');
    WriteUuidDigits(cursor, network.bytes, HexCase::Lower);
    *cursor++ = C('}');
}

} // namespace sys
