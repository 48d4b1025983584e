#pragma once

// The process-wide name table of the attribute types: types 0-111 and 255-281
// have table names, every other type is written "Attr<n>". Built before main and
// only read afterwards, so every thread may use it.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Client/AttributeType.h"

#include <cstdint>
#include <vector>

namespace lxe {

class AttributeNames {
public:
    struct AttrLookupEntry {
        CAF::String mName;
        std::uint32_t mClass;
    };

    // The table name, or "Attr" and the type as a signed 32-bit number.
    static CAF::String GetDefaultAttributeName(AttributeType type);
    // The exact (case-sensitive) table name, or "Attr<n>" as type n (n read as
    // atoi reads it, as a 32-bit two's complement); anything else gives 0,
    // "Undefined".
    static AttributeType GetTypeFromName(char const* name);
    // The class of every type below 8192.
    static std::vector<std::uint32_t> const& GetAttrLookup();

    // The two name tables: entry i is type i (0-111), and type 255 + i (255-281).
    static std::vector<AttrLookupEntry> const& GetAttrLookup1();
    static std::vector<AttrLookupEntry> const& GetAttrLookup2();

    static constexpr std::uint32_t kFirstType2 = 255;
    static constexpr std::uint32_t kClassLookupSize = 8192;
};

} // namespace lxe
