#pragma once

// Bytes for binary stream tests: hand-written golden bytes and whole streams.

#include "CAF/CAFCore/Persist/BinOutStreamImpl.h"

#include <cstdint>
#include <sstream>
#include <string>

namespace persisttest {

// Bytes from hexadecimal text such as "AA AA 09 55".
inline std::string H(char const* hex)
{
    std::string bytes;
    std::istringstream in(hex);
    std::string digits;
    while (in >> digits)
        bytes.push_back(static_cast<char>(std::stoi(digits, nullptr, 16)));
    return bytes;
}

// Little-endian u32.
inline std::string U32(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    return bytes;
}

// Everything a writer leaves in its buffer once destroyed (with its maps).
template <class Body>
std::string WriteStream(Body body)
{
    std::stringbuf buffer;
    auto* out = new CAFCore::BinOutStreamImpl(&buffer, false, false);
    out->AddRef();
    body(*out);
    out->Release();
    return buffer.str();
}

} // namespace persisttest
