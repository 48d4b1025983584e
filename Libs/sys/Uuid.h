#pragma once

// A 16-byte identifier in the _GUID layout with a lower-case text form and an
// order by variant first. Only the GUID self-test uses it; the system passes
// sys::ClassId around.

#include "Base/ComBase.h"
#include "sys/UuidRfc4122.h"

#include <cstdint>
#include <string>

namespace sys {

class Uuid {
public:
    Uuid();
    // 16 bytes in network order.
    explicit Uuid(const unsigned char* bytes);
    // GUID text, braced or not; anything else gives all zero.
    explicit Uuid(const char* text);
    explicit Uuid(const _GUID& guid);

    // The generator's network-order bytes laid over the fields as they come.
    static Uuid Create();

    std::string ToString() const;
    UuidRfc4122 ToRfc4122() const;
    bool IsNull() const;
    // -1 null; else from the top bits of Data4[0]: 0 NCS, 2 RFC 4122, 6 Microsoft, 7 reserved.
    int variant() const;

    bool operator<(const Uuid& other) const;
    bool operator>(const Uuid& other) const { return other < *this; }
    bool operator==(const Uuid& other) const;
    bool operator!=(const Uuid& other) const { return !(*this == other); }

    std::uint32_t Data1;
    std::uint16_t Data2;
    std::uint16_t Data3;
    std::uint8_t Data4[8];
};

} // namespace sys
