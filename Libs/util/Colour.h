#pragma once

// utl::Colour: a 32-bit colour 0xAARRGGBB (blue in the lowest byte, the layout
// of a Qt QRgb) with the web text "#rrggbb". Held by value.

#include <cstdint>
#include <string>
#include <string_view>

namespace utl {

class ColourHSV;

class Colour {
public:
    constexpr Colour() : mValue(0xFF000000u) {}
    constexpr explicit Colour(std::uint32_t argb) : mValue(argb) {}
    // Programmer-supplied text only: exactly "#" and six hexadecimal digits.
    explicit Colour(const char* webColour);

    // The checked reading of outside text (files, servers): true and the opaque
    // colour for "#" and six hexadecimal digits, false and out unchanged otherwise.
    static bool ParseWeb(std::string_view text, Colour& out);
    static bool ParseWeb(const char* text, Colour& out);

    std::string AsWeb() const;
    ColourHSV ToHSV() const;

    constexpr std::uint32_t Value() const { return mValue; }
    constexpr std::uint8_t Alpha() const { return static_cast<std::uint8_t>(mValue >> 24); }
    constexpr std::uint8_t Red() const { return static_cast<std::uint8_t>(mValue >> 16); }
    constexpr std::uint8_t Green() const { return static_cast<std::uint8_t>(mValue >> 8); }
    constexpr std::uint8_t Blue() const { return static_cast<std::uint8_t>(mValue); }

    constexpr bool operator==(const Colour& other) const { return mValue == other.mValue; }
    constexpr bool operator!=(const Colour& other) const { return mValue != other.mValue; }

    static const Colour Black;

private:
    std::uint32_t mValue;
};

} // namespace utl
