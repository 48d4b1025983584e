/*
 * Test helpers: Units copies Len units of a CAF::String into a u16string, and Bytes packs ints
 * into a byte string.
 */
#pragma once

#include "CAF/String/CAFString.h"

#include <string>

namespace stringtest {

inline std::u16string Units(CAF::String const& s)
{
    return std::u16string(s.A, s.Len());
}

inline std::string Bytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

} // namespace stringtest
