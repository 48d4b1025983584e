#pragma once

// lxe::AttributeType: what an attribute controls (intensity, a colour mixer, a
// wheel, pan, ...), one unsigned 32-bit number held by value. Every number is a
// valid type; AttributeNames names the known ones.

#include <cstdint>
#include <vector>

namespace CAF {
class String;
}

namespace lxe {

// An attribute's level: 0 is off, 0xFFFFFFFF is full.
using AttributeValue = std::uint32_t;

class AttributeType {
public:
    constexpr AttributeType(std::uint32_t type = 0) : mType(type) {}
    constexpr operator std::uint32_t() const { return mType; }

    CAF::String ToString() const;
    // Reads the text's 8-bit form (one byte per unit).
    static AttributeType FromString(CAF::String const& name);
    // The types the editor offers, in the order it offers them.
    static std::vector<AttributeType> GetAll();
    // The type's class: 0 undefined and intensity, 2 colour, 3 beam shaping, 1 the rest.
    static std::uint32_t GetAttributeClass(AttributeType type);

private:
    std::uint32_t mType;
};

} // namespace lxe
