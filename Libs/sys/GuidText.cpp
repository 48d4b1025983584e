/*
 * Validates GUID text and converts a _GUID between its field form and the 16 network-order bytes
 * that the text readers and writers use.
 */
#include "sys/GuidText.h"

#include <cstring>

namespace sys {

bool IsUuidBody(const char* text)
{
    for (int i = 0; i < platform::kUuidTextLength; ++i) {
        const bool dashPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (dashPlace ? text[i] != '-' : !IsHexDigit(text[i]))
            return false;
    }
    return true;
}

const char* ValidUuidBody(const char* text)
{
    if (!text)
        return nullptr;
    // Counting up to 39 characters is enough to tell the accepted lengths, 36 and 38, apart from
    // longer text.
    const std::size_t length = strnlen(text, platform::kUuidTextLength + 3);
    const char* body = nullptr;
    if (length == platform::kUuidTextLength)
        body = text;
    // The long form is the braced one; other outer characters are no GUID text.
    if (length == platform::kUuidTextLength + 2 && text[0] == '{' && text[length - 1] == '}')
        body = text + 1;
    return body && IsUuidBody(body) ? body : nullptr;
}

void ConvertFromGUID(CFUUIDBytes& out, const _GUID& in)
{
    // Data1 is written most significant byte first, so 0x01020304 gives bytes 01 02 03 04 whatever
    // the host's byte order; Data2 and Data3 are written the same way.
    for (int i = 0; i < 4; ++i)
        out.bytes[i] = static_cast<std::uint8_t>(in.Data1 >> (24 - 8 * i));
    out.bytes[4] = static_cast<std::uint8_t>(in.Data2 >> 8);
    out.bytes[5] = static_cast<std::uint8_t>(in.Data2);
    out.bytes[6] = static_cast<std::uint8_t>(in.Data3 >> 8);
    out.bytes[7] = static_cast<std::uint8_t>(in.Data3);
    for (int i = 0; i < 8; ++i)
        out.bytes[8 + i] = in.Data4[i];
}

void ConvertToGUID(_GUID& out, const CFUUIDBytes& in)
{
    const std::uint8_t* b = in.bytes;
    // This is the exact inverse of ConvertFromGUID, so converting one way and back restores all 16
    // bytes.
    out.Data1 = std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
    out.Data2 = static_cast<std::uint16_t>(b[4] << 8 | b[5]);
    out.Data3 = static_cast<std::uint16_t>(b[6] << 8 | b[7]);
    for (int i = 0; i < 8; ++i)
        out.Data4[i] = b[8 + i];
}

} // namespace sys
