#pragma once

// The 32-byte key of the enciphered text form of fixture classes. Texts are
// only readable with the key that wrote them, so the workspace, the caches and
// the fixture servers must all use one. The program ships with the default;
// the settings store offers it as the default of its key "FixtureCipherKey",
// from which start-up sets the key once, before any other thread runs. The
// key is never logged.

#include <array>
#include <cstdint>

namespace lxe {

using FixtureCipherKey = std::array<std::uint8_t, 32>;

inline constexpr FixtureCipherKey kDefaultFixtureCipherKey = {
    0xf5, 0xf6, 0x0b, 0x6d, 0x52, 0xcf, 0x21, 0xbb, 0xbf, 0xea, 0x70, 0x37, 0x2f, 0xb1, 0x3b, 0x1d,
    0xcb, 0x36, 0x94, 0xba, 0xac, 0x75, 0xd1, 0x83, 0xf9, 0x98, 0xf2, 0x76, 0x2d, 0xc7, 0x59, 0x3b};

} // namespace lxe
