#pragma once

// A UUID as 16 bytes in network order (RFC 4122), with a lower-case text form.

#include <cstdint>
#include <iosfwd>
#include <string>

namespace sys {

class UuidRfc4122 {
public:
    UuidRfc4122();
    explicit UuidRfc4122(const unsigned char* bytes);
    UuidRfc4122(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3, unsigned char b4,
                unsigned char b5, unsigned char b6, unsigned char b7, unsigned char b8, unsigned char b9,
                unsigned char b10, unsigned char b11, unsigned char b12, unsigned char b13, unsigned char b14,
                unsigned char b15);
    // Reads the GUID text like sys::Uuid does; anything else gives all zero.
    explicit UuidRfc4122(const char* text);

    // Writes count bytes from the cursor as two lower-case digits each.
    void StreamDigits(std::ostream& out, int count, const unsigned char*& cursor) const;
    // "{", 8-4-4-4-12 lower-case digits, "}".
    std::string ToString() const;

    const unsigned char* Bytes() const { return mBytes; }

private:
    unsigned char mBytes[16];
};

} // namespace sys
