#pragma once

#include <cstdint>
#include <iosfwd>

namespace utl {

// A byte count followed by its bytes in one record. The bytes run on past the
// declared members, so a Blob lives only where room for its bytes was set aside.
struct Blob {
    std::uint32_t mSize;
    std::uint8_t mBytes[];

    std::uint8_t const* begin() const { return mBytes; }
    std::uint8_t const* end() const { return mBytes + mSize; }

    // Decodes hexadecimal text (unchecked, either case) into one static blob of
    // at most 65,536 bytes; null for a longer text. Every call overwrites the
    // same blob, so it serves one caller at a time on one thread.
    static Blob const* FromString(char const* text);
    // Writes each byte as two lower-case hexadecimal digits.
    static void Stream(std::ostream& os, std::uint8_t const* begin, std::uint8_t const* end);

    static Blob Empty;
};

std::ostream& operator<<(std::ostream& os, Blob const& blob);

} // namespace utl
