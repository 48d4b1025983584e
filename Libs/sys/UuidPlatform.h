#pragma once

// Our stand-in for the platform's UUID services: random RFC 4122 UUIDs from the
// kernel's random source and their 36-character text. Values are 16 bytes in
// network order (Data1, Data2 and Data3 big-endian, then the 8 bytes of Data4).

#include <cstdint>

struct CFUUIDBytes {
    std::uint8_t bytes[16];
};

namespace sys::platform {

// Length of the text without braces and without the terminating zero.
constexpr int kUuidTextLength = 36;

// A new random version-4 UUID with the RFC 4122 variant bits.
CFUUIDBytes CreateRandomUuid();

// Writes the 36 characters (upper-case digits, dashes after the 8th, 12th,
// 16th and 20th digit) and a terminating zero into out.
void UuidToText(const CFUUIDBytes& uuid, char (&out)[kUuidTextLength + 1]);

// Reads the 36-character form, or the 38-character form whose first character
// is skipped. False, leaving out unchanged, for anything else.
bool UuidFromText(const char* text, CFUUIDBytes& out);

} // namespace sys::platform
