#pragma once

// The named colours wheel slots are named after: 1,566 rows in ascending order
// of their codes, no code and no name twice. Generated from the "Name That
// Color" list (tools/colour-names-table.py); built before main, never changed.

#include <array>
#include <cstddef>
#include <string>

struct ColourName {
    // "#" and six upper-case hexadecimal digits, RRGGBB.
    std::string code;
    // As listed, trailing blanks included.
    std::string name;
};

constexpr std::size_t kColourNameCount = 1566;

extern const std::array<ColourName, kColourNameCount> kColourNames;
