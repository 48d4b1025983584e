#pragma once

// utl::ColourHSV: hue (degrees, 0 up to 360, -1 for black), saturation and
// value (0 to 1) of a colour, and the conversions to and from utl::Colour.

#include "util/Colour.h"

namespace utl {

class ColourHSV {
public:
    ColourHSV() = default;
    ColourHSV(float hue, float saturation, float value) : mHue(hue), mSaturation(saturation), mValue(value) {}

    static ColourHSV FromColour(const Colour& colour);

    // Components from 0 to 1; the byte form scales them by 255, truncated.
    void ToRGB(double* red, double* green, double* blue) const;
    void ToRGB(float* red, float* green, float* blue) const;
    void ToRGB(unsigned char* red, unsigned char* green, unsigned char* blue) const;

    // Opaque: alpha 0xFF.
    Colour ToColour() const;
    static Colour ToColour(const ColourHSV& hsv);

    float mHue = 0.0f;
    float mSaturation = 0.0f;
    float mValue = 0.0f;
};

} // namespace utl
