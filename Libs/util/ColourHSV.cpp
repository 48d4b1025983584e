/*
 * Converts between RGB and HSV in double precision. FromColour uses the largest channel as the
 * value and (max - min) / max as the saturation, and takes the hue from whichever channel is
 * largest. All ToRGB overloads share ToComponents, which picks one of six 60-degree sectors. The
 * byte and Colour forms then clamp and truncate each component to 0..255.
 */
#include "util/ColourHSV.h"

#include <algorithm>
#include <cmath>

namespace utl {

namespace {

// Out-of-range components (a hue of -1 with full saturation dips below 0)
// must not be narrowed into a byte unclamped.
unsigned char ToByte(double component)
{
    const double scaled = component * 255.0;
    // The negated test also sends NaN to 0.
    if (!(scaled > 0.0))
        return 0;
    return static_cast<unsigned char>(std::min(scaled, 255.0));
}

void ToComponents(const ColourHSV& hsv, double& r, double& g, double& b)
{
    const double h = hsv.mHue;
    const double s = hsv.mSaturation;
    const double v = hsv.mValue;
    // Zero saturation is a grey: every channel equals the value and the hue is ignored.
    if (s <= 0.0) {
        r = g = b = v;
        return;
    }
    // A hue of 360 or more, or one that is not finite, is treated as 0.
    const double hh = (h >= 360.0 || !std::isfinite(h)) ? 0.0 : h / 60.0;
    const double whole = std::trunc(hh);
    const double f = hh - whole;
    const double p = v * (1.0 - s);
    const double q = v * (1.0 - s * f);
    const double t = v * (1.0 - s * (1.0 - f));
    // Hue 200 gives hh 3.33, sector 3 and f 0.33. Hue -1 truncates to sector 0 with f -0.017, so t
    // drops below 0 at full saturation and ToByte clamps it. Only hues at or below -60 reach
    // sector 5 through the default branch.
    const int sector = (whole >= 0.0 && whole <= 4.0) ? static_cast<int>(whole) : 5;
    switch (sector) {
    case 0:
        r = v;
        g = t;
        b = p;
        break;
    case 1:
        r = q;
        g = v;
        b = p;
        break;
    case 2:
        r = p;
        g = v;
        b = t;
        break;
    case 3:
        r = p;
        g = q;
        b = v;
        break;
    case 4:
        r = t;
        g = p;
        b = v;
        break;
    default:
        r = v;
        g = p;
        b = q;
        break;
    }
}

} // namespace

ColourHSV ColourHSV::FromColour(const Colour& colour)
{
    const double r = colour.Red() / 255.0;
    const double g = colour.Green() / 255.0;
    const double b = colour.Blue() / 255.0;
    const double max = std::max({r, g, b});
    // Black returns hue -1 with zero saturation, which also avoids the d / max division by zero.
    if (max == 0.0)
        return ColourHSV(-1.0f, 0.0f, 0.0f);
    const double min = std::min({r, g, b});
    const double d = max - min;
    double hue = 0.0; // a grey has no hue; 0 rather than 0 / 0
    if (d > 0.0) {
        // For r 1, g 0.5, b 0: d is 1, so the hue is 0.5 * 60 = 30 degrees.
        if (r == max)
            hue = (g - b) / d;
        else if (g == max)
            hue = (b - r) / d + 2.0;
        else
            hue = (r - g) / d + 4.0;
        hue *= 60.0;
        // Red as the maximum with blue above green gives a negative hue, which is wrapped into
        // 0..360.
        if (hue < 0.0)
            hue += 360.0;
    }
    return ColourHSV(static_cast<float>(hue), static_cast<float>(d / max), static_cast<float>(max));
}

void ColourHSV::ToRGB(double* red, double* green, double* blue) const
{
    ToComponents(*this, *red, *green, *blue);
}

void ColourHSV::ToRGB(float* red, float* green, float* blue) const
{
    double r = 0.0, g = 0.0, b = 0.0;
    ToComponents(*this, r, g, b);
    *red = static_cast<float>(r);
    *green = static_cast<float>(g);
    *blue = static_cast<float>(b);
}

void ColourHSV::ToRGB(unsigned char* red, unsigned char* green, unsigned char* blue) const
{
    double r = 0.0, g = 0.0, b = 0.0;
    ToComponents(*this, r, g, b);
    *red = ToByte(r);
    *green = ToByte(g);
    *blue = ToByte(b);
}

Colour ColourHSV::ToColour() const
{
    unsigned char r = 0, g = 0, b = 0;
    ToRGB(&r, &g, &b);
    return Colour(0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b);
}

Colour ColourHSV::ToColour(const ColourHSV& hsv)
{
    return hsv.ToColour();
}

} // namespace utl
