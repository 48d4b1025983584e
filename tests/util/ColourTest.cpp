/*
 * Tests Colour's web-text parsing and formatting, its 0xAARRGGBB value layout and its conversions
 * to and from ColourHSV. The text and HSV tables are instantiated by KS_COMMA_AND_C_LOCALES for a
 * comma-decimal locale and the C locale, so neither parsing nor float conversion may depend on the
 * locale. The tables cover edge cases: a failed ParseWeb leaves its output untouched, black has
 * hue -1, grey has hue 0, ToHSV ignores alpha, ToColour always gives alpha FF, and values outside
 * the range clamp.
 */
#include "util/Colour.h"
#include "util/ColourHSV.h"

#include "Support/CommaLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

using utl::Colour;
using utl::ColourHSV;

class ColourText : public ks::test::LocaleParamTest {};
KS_COMMA_AND_C_LOCALES(ColourText);

TEST_P(ColourText, WebTextBothWays)
{
    // Web text carries no alpha, so the value comes back with alpha FF in the top byte.
    EXPECT_EQ(Colour("#FF8000").Value(), 0xFFFF8000u);
    EXPECT_EQ(Colour("#ff8000").Value(), 0xFFFF8000u);
    EXPECT_EQ(Colour("#000000"), Colour::Black);
    // AsWeb drops alpha, writes lower case and keeps leading zeros: 0x00010203 gives "#010203".
    EXPECT_EQ(Colour(0xFFFF8000u).AsWeb(), "#ff8000");
    EXPECT_EQ(Colour(0x00010203u).AsWeb(), "#010203");
    EXPECT_EQ(Colour("#A1b2C3").AsWeb(), "#a1b2c3");
}

// ParseWeb returns whether the text was accepted, and writes out only then; the sentinel
// 0x12345678 shows that a rejected text leaves out untouched.
TEST_P(ColourText, ParseWebAcceptsOnlyHashAndSixHexDigits)
{
    struct Case {
        const char* name;
        const char* text;
        bool ok;
        std::uint32_t want;
    };
    const Case kCases[] = {
        {"upper case", "#FF8000", true, 0xFFFF8000u},
        {"lower case", "#0a0b0c", true, 0xFF0A0B0Cu},
        {"empty", "", false, 0},
        {"hash only", "#", false, 0},
        {"no hash", "ff8000", false, 0},
        {"too short", "#ff800", false, 0},
        {"too long", "#ff80000", false, 0},
        {"not hex", "#gg0000", false, 0},
        {"leading blank", " #ff8000", false, 0},
        {"inner blank", "#ff 800", false, 0},
        {"sign", "#+f8000", false, 0},
        {"null", nullptr, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Colour out(0x12345678u);
        EXPECT_EQ(Colour::ParseWeb(c.text, out), c.ok);
        EXPECT_EQ(out.Value(), c.ok ? c.want : 0x12345678u);
    }
    Colour out;
    // A string_view of 9 characters with an embedded NUL is judged by its length, so it must not
    // be taken as the 7-character "#ff8000".
    EXPECT_FALSE(Colour::ParseWeb(std::string_view("#ff8000\0x", 9), out));
}

// The constructor asserts on bad text instead of reporting it, so only ParseWeb is for text that
// is not known to be valid.
TEST(ColourDeathTest, ConstructorContract)
{
    EXPECT_DEATH(Colour("#ff80000"), "Assertion failed: strlen\\(webColour\\) == 7");
    EXPECT_DEATH(Colour("xff8000"), "Assertion failed: \\*webColour == '#'");
}

TEST(Colour, ValueLayout)
{
    // Alpha is the top byte, then red, green and blue: 0x80112233 gives 0x80, 0x11, 0x22, 0x33.
    const Colour c(0x80112233u);
    EXPECT_EQ(c.Alpha(), 0x80);
    EXPECT_EQ(c.Red(), 0x11);
    EXPECT_EQ(c.Green(), 0x22);
    EXPECT_EQ(c.Blue(), 0x33);
    EXPECT_EQ(Colour::Black.Value(), 0xFF000000u);
    EXPECT_EQ(Colour(), Colour::Black);
}

TEST_P(ColourText, ToHSVTable)
{
    struct Case {
        const char* name;
        std::uint32_t argb;
        float h, s, v;
    };
    // Hue is in degrees, saturation and value run from 0 to 1; orange's green 0x80 gives a hue of
    // 60 × 128 / 255 = 30.117647.
    const Case kCases[] = {
        {"black", 0xFF000000u, -1, 0, 0},
        {"red", 0xFFFF0000u, 0, 1, 1},
        {"green", 0xFF00FF00u, 120, 1, 1},
        {"blue", 0xFF0000FFu, 240, 1, 1},
        {"magenta", 0xFFFF00FFu, 300, 1, 1},
        {"orange", 0xFFFF8000u, 30.117647f, 1, 1},
        {"grey has hue 0", 0xFF808080u, 0, 0, 128 / 255.0f},
        {"white", 0xFFFFFFFFu, 0, 0, 1},
        {"alpha ignored", 0x000000FFu, 240, 1, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ColourHSV hsv = Colour(c.argb).ToHSV();
        EXPECT_FLOAT_EQ(hsv.mHue, c.h);
        EXPECT_FLOAT_EQ(hsv.mSaturation, c.s);
        EXPECT_FLOAT_EQ(hsv.mValue, c.v);
        const ColourHSV same = ColourHSV::FromColour(Colour(c.argb));
        // The static FromColour must give exactly the same hue as the member ToHSV.
        EXPECT_EQ(same.mHue, hsv.mHue);
    }
}

TEST_P(ColourText, ToColourTable)
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        ColourHSV hsv;
        std::uint32_t want;
    };
    // Channels are expected to truncate: value 0.5 gives 127.5, which becomes 0x7F; half
    // saturation at hue 0 gives green and blue of 0.5, again 0x7F.
    const Case kCases[] = {
        {"360 counts as 0", {360, 1, 1}, 0xFFFF0000u},
        {"grey of the value", {0, 0, 0.5f}, 0xFF7F7F7Fu},
        {"black", {-1, 0, 0}, 0xFF000000u},
        {"black hue with saturation clamps", {-1, 1, 1}, 0xFFFF0000u},
        {"green", {120, 1, 1}, 0xFF00FF00u},
        {"blue", {240, 1, 1}, 0xFF0000FFu},
        {"sector 5", {300, 1, 1}, 0xFFFF00FFu},
        {"half saturation", {0, 0.5f, 1}, 0xFFFF7F7Fu},
        {"hue not a number", {kNaN, 1, 1}, 0xFFFF0000u},
        {"value above 1 clamps", {0, 0, 2}, 0xFFFFFFFFu},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.hsv.ToColour().Value(), c.want);
        // The member and static forms must agree for every row.
        EXPECT_EQ(ColourHSV::ToColour(c.hsv).Value(), c.want);
    }
}

// Hue 30 at full saturation and value gives red 1, green 0.5 and blue 0, and the byte form turns
// 0.5 into 127 by the same truncation.
TEST(ColourHSV, ComponentForms)
{
    const ColourHSV hsv(30, 1, 1);
    double r = 0, g = 0, b = 0;
    hsv.ToRGB(&r, &g, &b);
    EXPECT_DOUBLE_EQ(r, 1.0);
    EXPECT_DOUBLE_EQ(g, 0.5);
    EXPECT_DOUBLE_EQ(b, 0.0);
    float rf = 0, gf = 0, bf = 0;
    hsv.ToRGB(&rf, &gf, &bf);
    EXPECT_FLOAT_EQ(gf, 0.5f);
    unsigned char rb = 0, gb = 0, bb = 0;
    hsv.ToRGB(&rb, &gb, &bb);
    EXPECT_EQ(rb, 255);
    EXPECT_EQ(gb, 127);
    EXPECT_EQ(bb, 0);
}

// Steps of 15 give 18 values per channel, 0 to 255, so 5832 colours; truncation allows a drift of
// one step, so the check allows 1.
TEST(ColourHSV, RoundTripStaysWithinOneStep)
{
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) {
                const Colour c(0xFF000000u | unsigned(r) << 16 | unsigned(g) << 8 | unsigned(b));
                const Colour back = c.ToHSV().ToColour();
                ASSERT_LE(std::abs(back.Red() - r), 1) << c.AsWeb();
                ASSERT_LE(std::abs(back.Green() - g), 1) << c.AsWeb();
                ASSERT_LE(std::abs(back.Blue() - b), 1) << c.AsWeb();
            }
}

} // namespace
