/*
 * Makes random version-4 UUID bytes from getrandom, and converts UUID bytes to and from upper-case
 * hex text.
 */
#include "sys/UuidPlatform.h"

#include "Base/Assert.h"
#include "sys/GuidText.h"

#include <sys/random.h>

#include <cerrno>

namespace sys::platform {

namespace {

void FillRandom(std::uint8_t* out, std::size_t size)
{
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n = getrandom(out + filled, size - filled, 0);
        // EINTR is retried; any other failure, or a zero return, trips the assert.
        if (n < 0 && errno == EINTR)
            continue;
        KS_ASSERT_TEXT(n > 0, "getrandom(out + filled, size - filled, 0) > 0");
        filled += static_cast<std::size_t>(n);
    }
}

} // namespace

CFUUIDBytes CreateRandomUuid()
{
    CFUUIDBytes uuid;
    FillRandom(uuid.bytes, sizeof uuid.bytes);
    // Sets the version nibble to 4 and the top variant bits to 10, the RFC 4122 marks; for
    // example, 0xFF in byte 6 becomes 0x4F.
    uuid.bytes[6] = static_cast<std::uint8_t>((uuid.bytes[6] & 0x0F) | 0x40);
    uuid.bytes[8] = static_cast<std::uint8_t>((uuid.bytes[8] & 0x3F) | 0x80);
    return uuid;
}

void UuidToText(const CFUUIDBytes& uuid, char (&out)[kUuidTextLength + 1])
{
    char* cursor = out;
    WriteUuidDigits(cursor, uuid.bytes, HexCase::Upper);
    *cursor = '\0';
}

bool UuidFromText(const char* text, CFUUIDBytes& out)
{
    const char* body = ValidUuidBody(text);
    if (!body)
        return false;
    int nibble = 0;
    for (int i = 0; i < kUuidTextLength; ++i) {
        if (body[i] == '-')
            continue;
        std::uint8_t& byte = out.bytes[nibble / 2];
        const int digit = HexDigitValue(body[i]);
        // An even nibble overwrites the byte with its high half, and an odd one adds the low half:
        // "3F" gives 0x30, then 0x3F.
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? digit << 4 : byte | digit);
        ++nibble;
    }
    return true;
}

} // namespace sys::platform
