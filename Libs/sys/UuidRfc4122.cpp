/*
 * Holds a UUID as 16 network-order bytes. It can be built zeroed, from a byte pointer, from 16
 * separate bytes, or from text parsed through sys::Uuid. It writes the bytes as lower-case
 * hexadecimal, either to a stream two digits per byte or as a braced string.
 */
#include "sys/UuidRfc4122.h"

#include "sys/GuidText.h"
#include "sys/Uuid.h"

#include <cstring>
#include <ostream>

namespace sys {

UuidRfc4122::UuidRfc4122() : mBytes{}
{
}

// Copies exactly 16 bytes, so the pointer must reach that far.
UuidRfc4122::UuidRfc4122(const unsigned char* bytes)
{
    std::memcpy(mBytes, bytes, sizeof mBytes);
}

UuidRfc4122::UuidRfc4122(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3,
                         unsigned char b4, unsigned char b5, unsigned char b6, unsigned char b7,
                         unsigned char b8, unsigned char b9, unsigned char b10, unsigned char b11,
                         unsigned char b12, unsigned char b13, unsigned char b14, unsigned char b15)
    : mBytes{b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, b12, b13, b14, b15}
{
}

UuidRfc4122::UuidRfc4122(const char* text) : UuidRfc4122(Uuid(text).ToRfc4122())
{
}

// The cursor is taken by reference and ends past the last byte written, so a second call continues
// where the first stopped.
void UuidRfc4122::StreamDigits(std::ostream& out, int count, const unsigned char*& cursor) const
{
    for (int i = 0; i < count; ++i, ++cursor) {
        char pair[2];
        char* digits = pair;
        WriteHexByte(digits, *cursor, HexCase::Lower);
        out.write(pair, 2);
    }
}

std::string UuidRfc4122::ToString() const
{
    // Sized for the 36-character UUID text plus the two braces; all 38 characters become the
    // string, with no terminating zero.
    char text[platform::kUuidTextLength + 2];
    char* cursor = text;
    *cursor++ = '{';
    WriteUuidDigits(cursor, mBytes, HexCase::Lower);
    *cursor++ = '}';
    return std::string(text, sizeof text);
}

} // namespace sys
