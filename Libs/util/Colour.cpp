/*
 * Converts between web text "#rrggbb" and the packed 0xAARRGGBB value, two hexadecimal digits per
 * channel, always opaque. The constructor only asserts on malformed text. ParseWeb checks every
 * digit first and reports failure. AsWeb writes lowercase digits and drops alpha.
 */
#include "util/Colour.h"

#include "Base/Assert.h"
#include "sys/HexDigit.h"
#include "util/ColourHSV.h"

#include <cstdio>
#include <cstring>

namespace utl {

namespace {

// A pair that is not hexadecimal reads its bad digits as 0.
std::uint32_t HexPair(const char* pair)
{
    const int high = sys::HexDigitValue(pair[0]);
    const int low = sys::HexDigitValue(pair[1]);
    // "7f" gives 7 * 16 + 15 = 127.
    return static_cast<std::uint32_t>((high < 0 ? 0 : high) * 16 + (low < 0 ? 0 : low));
}

std::uint32_t OpaqueFromHex(const char* digits)
{
    // "102030" packs to 0xFF102030.
    return 0xFF000000u | HexPair(digits) << 16 | HexPair(digits + 2) << 8 | HexPair(digits + 4);
}

} // namespace

const Colour Colour::Black(0xFF000000u);

Colour::Colour(const char* webColour)
{
    KS_ASSERT_TEXT(webColour != nullptr && std::strlen(webColour) == 7, "strlen(webColour) == 7");
    KS_ASSERT(*webColour == '#');
    mValue = OpaqueFromHex(webColour + 1);
}

bool Colour::ParseWeb(std::string_view text, Colour& out)
{
    if (text.size() != 7 || text[0] != '#')
        return false;
    // Because every digit is checked first, HexPair's zero fallback is never reached here, and
    // text with a bad digit is rejected.
    for (size_t i = 1; i < text.size(); ++i)
        if (!sys::IsHexDigit(text[i]))
            return false;
    out = Colour(OpaqueFromHex(text.data() + 1));
    return true;
}

bool Colour::ParseWeb(const char* text, Colour& out)
{
    return text != nullptr && ParseWeb(std::string_view(text), out);
}

std::string Colour::AsWeb() const
{
    char text[8];
    // Seven characters plus the terminator fit the 8-byte buffer.
    std::snprintf(text, sizeof text, "#%02x%02x%02x", Red(), Green(), Blue());
    const std::string result(text);
    KS_ASSERT(result.length() == 7);
    return result;
}

ColourHSV Colour::ToHSV() const
{
    return ColourHSV::FromColour(*this);
}

} // namespace utl
