/*
 * Tests SI prefix handling: looking up a letter's power of ten, choosing a prefix for a value,
 * formatting numbers to a resolution with or without a prefix, reading such text back, and
 * snapping values onto a stepped range. The text tests are parameterized by KS_COMMA_AND_C_LOCALES
 * and expect the same strings for every parameter, with a point as the decimal separator.
 * Formatting and parsing meet in WrittenTextReadsBack, which requires written text to read back to
 * its value.
 */
#include "util/SIUnits.h"

#include "Support/CommaLocale.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The prefix byte the formatter writes for power -6; reading accepts it as well as 'u'.
const std::string kMicro = "\xB5";

TEST(SIUnitsPrefix, PowersOfEveryLetter)
{
    struct Case {
        char letter;
        int power;
        bool prefix;
    };
    // Only upper-case K is kilo; lower-case k, T and E have power 0 and are not prefixes, while
    // '\0' stands for no prefix, has power 0 and counts as a prefix character.
    const Case kCases[] = {
        {'G', 9, true},
        {'M', 6, true},
        {'K', 3, true},
        {'m', -3, true},
        {'u', -6, true},
        {'\xB5', -6, true},
        {'n', -9, true},
        {'p', -12, true},
        {'f', -15, true},
        {'a', -18, true},
        {'\0', 0, true},
        {'k', 0, false},
        {'x', 0, false},
        {'T', 0, false},
        {'E', 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(1, c.letter));
        EXPECT_EQ(SIUnits::Pow10ScaleFactor(c.letter), c.power);
        EXPECT_DOUBLE_EQ(SIUnits::ScaleFactor(c.letter), std::pow(10.0, c.power));
        EXPECT_EQ(SIUnits::IsPrefixChar(c.letter), c.prefix);
    }
    for (char p : SIUnits::smValidPrefixs)
        EXPECT_TRUE(SIUnits::IsPrefixChar(p));
    EXPECT_EQ(SIUnits::Pow10ScaleFactor(SIUnits::smSmallestPrefix), -18);
    EXPECT_EQ(SIUnits::Pow10ScaleFactor(SIUnits::smLargestPrefix), 9);
}

TEST(SIUnitsPrefix, NumberOrPrefixCharacters)
{
    for (char c : std::string("0123456789+-EeFGMKmunpfa,.\xB5"))
        EXPECT_TRUE(SIUnits::IsNumberOrPrefix(c)) << c;
    for (char c : std::string(" xkT/;"))
        EXPECT_FALSE(SIUnits::IsNumberOrPrefix(c)) << c;
    // Although '\0' counts as a prefix character, it is not a number-or-prefix character.
    EXPECT_FALSE(SIUnits::IsNumberOrPrefix('\0'));
}

TEST(SIUnitsPrefix, ChoosePrefixTable)
{
    struct Case {
        const char* name;
        double x;
        int neg;
        int pos;
        char want;
        double scale;
    };
    // The chosen prefix has the largest power whose scale is at most |x|, so 0.001 gives milli and
    // 999 gives none. The positive limit is the highest power allowed, while a negative limit
    // still permits the prefix three below it: -6 reaches nano and 0 reaches milli. Zero, infinity
    // and NaN get no prefix and scale 1.
    const Case kCases[] = {
        {"mega", 2500000, -18, 9, 'M', 1e6},
        {"giga caps the scale", 5e12, -18, 9, 'G', 1e9},
        {"micro", 0.0005, -18, 9, '\xB5', 1e-6},
        {"atto caps the scale", 1e-20, -18, 9, 'a', 1e-18},
        {"exact thousandth is milli", 0.001, -18, 9, 'm', 1e-3},
        {"exact millionth is micro", 1e-6, -18, 9, '\xB5', 1e-6},
        {"zero", 0, -18, 9, '\0', 1},
        {"below kilo", 999, -18, 9, '\0', 1},
        {"kilo", 1000, -18, 9, 'K', 1e3},
        {"negative value", -2500, -18, 9, 'K', 1e3},
        {"positive limit", 5e6, -18, 3, 'K', 1e3},
        {"negative limit -6 reaches nano", 1e-12, -6, 9, 'n', 1e-9},
        {"negative limit -3 reaches micro", 1e-9, -3, 9, '\xB5', 1e-6},
        {"negative limit 0 keeps milli", 0.5, 0, 9, 'm', 1e-3},
        {"no positive prefixes", 5e6, -18, 0, '\0', 1},
        {"infinity", kInf, -18, 9, '\0', 1},
        {"not a number", kNaN, -18, 9, '\0', 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Preset to -1, so every case shows that the scale is always written.
        double scale = -1;
        EXPECT_EQ(SIUnits::ChoosePrefix(c.x, c.neg, c.pos, scale), c.want);
        EXPECT_DOUBLE_EQ(scale, c.scale);
    }
}

TEST(SIUnitsPrecision, ResolutionToPrecision)
{
    struct Case {
        double r;
        int want;
    };
    // Gives the power of ten at or below |r|: 0.5 gives -1 and 10 gives 1; zero, infinity and NaN
    // give 0.
    const Case kCases[] = {
        {0.01, -2}, {10, 1}, {0.5, -1}, {1, 0}, {-0.01, -2}, {1e-18, -18}, {0, 0}, {kInf, 0}, {kNaN, 0}};
    for (const Case& c : kCases)
        EXPECT_EQ(SIUnits::ResolutionToPrecision(c.r), c.want) << c.r;
}

class SIUnitsText : public ks::test::LocaleParamTest {};
KS_COMMA_AND_C_LOCALES(SIUnitsText);

TEST_P(SIUnitsText, FormatNumberTable)
{
    struct Case {
        const char* name;
        double x;
        double resolution;
        const char* want;
    };
    // Decimals follow the resolution. Resolutions of 1 or more round down to a multiple, 43.5 at
    // 10 giving 40 and 129.99999999 giving 120, while finer ones round to nearest, -3.26 at 0.1
    // giving -3.3. Zero resolution rounds to whole units. Beyond a million or under a millionth
    // the text turns scientific.
    const Case kCases[] = {
        {"two decimals", 12.346, 0.01, "12.35"},
        {"tens round down", 12.346, 10, "10"},
        {"scientific above a million", 2000000, 1, "2e+06"},
        {"scientific below a millionth", 0.0000005, 1e-7, "5.0000000e-07"},
        {"negative", -3.26, 0.1, "-3.3"},
        {"point shown", 3, 0.1, "3.0"},
        {"no rounding noise", 43.5, 10, "40"},
        {"division noise is a whole multiple", 4.35, 0.01, "4.35"},
        {"just below a multiple rounds down", 129.99999999, 10, "120"},
        {"just below a thousand rounds down", 999.9999, 100, "900"},
        {"exact multiple", 130, 10, "130"},
        {"zero resolution writes whole units", 7.75, 0, "8"},
        {"zero value", 0, 0.001, "0.000"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::ostringstream os;
        SIUnits::FormatNumber(c.x, c.resolution, os);
        EXPECT_EQ(os.str(), c.want);
    }
}

TEST_P(SIUnitsText, FormatNumberReplacesTheStreamsNotation)
{
    // The stream is set to scientific beforehand, yet the first call writes fixed text and the
    // second scientific, so FormatNumber sets the notation itself on each call.
    std::ostringstream os;
    os << std::scientific;
    SIUnits::FormatNumber(12.346, 0.01, os);
    os << ' ';
    SIUnits::FormatNumber(2000000.0, 0, os);
    EXPECT_EQ(os.str(), "12.35 2e+06");
}

TEST_P(SIUnitsText, FormatNumberWithPrefixTable)
{
    struct Case {
        const char* name;
        double x;
        double resolution;
        int neg;
        int pos;
        std::string want;
    };
    // The resolution is divided by the chosen prefix's scale to set the decimals: 1500 at 1 gives
    // 1.500 K, since 1 / 1000 needs three, and 1234 at 100 gives 1.2 K. A blank precedes the
    // prefix and remains when there is none. Unlike FormatNumber, 999999990 is not turned
    // scientific.
    const Case kCases[] = {
        {"kilo with decimals", 1500, 1, -18, 9, "1.500 K"},
        {"no prefix ends with the blank", 12, 1, -18, 9, "12 "},
        {"micro", 0.0005, 1e-6, -18, 9, "500 " + kMicro},
        {"mega", 2500000, 1000, -18, 9, "2.500 M"},
        {"milli rounded down without noise", 0.435, 0.001, -18, 9, "435 m"},
        {"milli with decimals", 0.00435, 0.00001, -18, 9, "4.35 m"},
        {"capped at kilo", 2500000, 1, -18, 3, "2500.000 K"},
        {"negative limit 0 still writes milli", 0.5, 0.001, 0, 3, "500 m"},
        {"round down to the resolution", 1234, 100, -18, 9, "1.2 K"},
        {"just below a milli multiple", 0.43499999, 0.001, -18, 9, "434 m"},
        {"just below a billion", 999999999.6, 10, -18, 0, "999999990 "},
        {"weight text", 1500, 100, 0, 3, "1.5 K"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::ostringstream os;
        SIUnits::FormatNumberWithPrefix(c.x, c.resolution, c.neg, c.pos, os);
        EXPECT_EQ(os.str(), c.want);
        std::ostringstream byPower;
        // The overload taking a power of ten must write the same text as the one taking a
        // resolution.
        SIUnits::FormatNumberWithPrefix(
            c.x, SIUnits::ResolutionToPrecision(c.resolution), c.neg, c.pos, byPower);
        EXPECT_EQ(byPower.str(), c.want);
    }
}

TEST_P(SIUnitsText, FormatFixedNumberWithPrefix)
{
    struct Case {
        double x;
        int decimals;
        std::string want;
    };
    // Decimals are given directly here, not derived from a resolution.
    const Case kCases[] = {
        {1500, 2, "1.50 K"}, {0.25, 1, "250.0 m"}, {12, 0, "12 "}, {0.0000025, 3, "2.500 " + kMicro}};
    for (const Case& c : kCases) {
        std::ostringstream os;
        SIUnits::FormatFixedNumberWithPrefix(c.x, c.decimals, -18, 9, os);
        EXPECT_EQ(os.str(), c.want) << c.x;
    }
}

TEST_P(SIUnitsText, ConvertToDoubleTable)
{
    struct Case {
        const char* name;
        const char* text;
        char def;
        bool prefixes;
        double want;
    };
    // Blanks are skipped and a comma reads as a point. The longest leading number is taken, then a
    // following prefix letter scales it; the default prefix applies only when the number ends the
    // text, and with prefixes off letters are ignored and the default is unused. Text without a
    // number, empty text and nullptr give 0; exponent overflow gives infinity and underflow 0.
    const Case kCases[] = {
        {"kilo", "1.5K", '\0', true, 1500},
        {"comma and blank", "1,5 K", '\0', true, 1500},
        {"default prefix", "2", 'm', true, 0.002},
        {"default needs the number to end the text", "2x", 'm', true, 2},
        {"own prefix wins", "3K", 'm', true, 3000},
        {"negative milli", "-3.5m", '\0', true, -0.0035},
        {"plus sign giga", "+2G", '\0', true, 2e9},
        {"exponent", "1e3", '\0', true, 1000},
        {"exponent and prefix", "1e3K", '\0', true, 1e6},
        {"micro sign", "5\xB5", '\0', true, 5e-6},
        {"u for micro", "5u", '\0', true, 5e-6},
        {"lower-case k is no prefix", "5k", '\0', true, 5},
        {"prefixes not allowed", "1.5K", 'm', false, 1.5},
        {"default unused without prefixes", "2", 'K', false, 2},
        {"leading point", ".5", '\0', true, 0.5},
        {"trailing point", "5.", '\0', true, 5},
        {"longest leading number", "1.2.3", '\0', true, 1.2},
        {"lone exponent letter", "2e", '\0', true, 2},
        {"blanks inside", " 1 2 . 5 ", '\0', true, 12.5},
        {"no number", "abc", '\0', true, 0},
        {"prefix only", "K", '\0', true, 0},
        {"empty", "", 'K', true, 0},
        {"underflow", "1e-400", '\0', true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(SIUnits::ConvertToDouble(c.text, c.def, c.prefixes), c.want);
    }
    EXPECT_EQ(SIUnits::ConvertToDouble("1e400", '\0', true), kInf);
    EXPECT_EQ(SIUnits::ConvertToDouble("-1e400", '\0', true), -kInf);
    EXPECT_EQ(SIUnits::ConvertToDouble(nullptr, 'm', true), 0.0);
}

TEST_P(SIUnitsText, WrittenTextReadsBack)
{
    // Resolution x / 1000 keeps enough digits that the text, 1.500 K for 1500, reads back to
    // exactly x.
    for (double x : {1500.0, 0.0005, 2500000.0, 12.0, 0.435}) {
        std::ostringstream os;
        SIUnits::FormatNumberWithPrefix(x, x / 1000, -18, 9, os);
        EXPECT_DOUBLE_EQ(SIUnits::ConvertToDouble(os.str().c_str(), '\0', true), x) << os.str();
    }
}

TEST(SIUnitsRange, LimitWithinRangeTable)
{
    struct Case {
        const char* name;
        double min, max, step, value;
        double want;
        int steps;
    };
    // Values are clamped to [min, max] and snapped to the nearest point min + k * step, and k is
    // returned. When rounding lands past max the step below is taken: 0 to 1 by 0.4 turns 1.0 into
    // 0.8, 2 steps. A zero, infinite or NaN step, or an infinite min, only clamps and returns 0.
    const Case kCases[] = {
        {"snaps up", 0, 10, 0.5, 3.3, 3.5, 7},
        {"clamps above", 0, 10, 0.5, 12, 10, 20},
        {"clamps below", 0, 10, 0.5, -4, 0, 0},
        {"rounding remainder becomes zero", -0.9, 1, 0.3, 0.01, 0, 3},
        {"adjuster defaults", -100000, 100000, 0.001, 1.0004, 1.0, 100001000},
        {"zero step only clamps", 0, 10, 0, 12.5, 10, 0},
        {"zero step keeps the value", 0, 10, 0, 3.3, 3.3, 0},
        {"infinite step only clamps", 0, 10, kInf, 3.3, 3.3, 0},
        {"infinite minimum", -kInf, 10, 1, 3.3, 3.3, 0},
        {"rounding up past an odd top takes the step below", 0, 1, 0.4, 1.0, 0.8, 2},
        {"odd top, value below it", 0, 1, 0.4, 0.7, 0.8, 2},
        {"odd top, lower value", 0, 1, 0.4, 0.5, 0.4, 1},
        {"top reached through rounding noise", 0, 0.3, 0.1, 0.3, 0.3, 3},
        {"top of the defaults", -100000, 100000, 0.001, 100000, 100000, 200000000},
        {"zero outside the range is no remainder", 0.01, 10, 1, 0.01, 0.01, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        double value = c.value;
        EXPECT_EQ(SIUnits::LimitWithinRange(c.min, c.max, c.step, value), c.steps);
        EXPECT_NEAR(value, c.want, 1e-9);
        if (c.min <= c.max) {
            EXPECT_GE(value, c.min);
            EXPECT_LE(value, c.max);
        }
    }
    // Grid points come out as the doubles nearest to them, so their text is exact.
    const Case kExact[] = {
        {"from a far minimum", -100000, 100000, 0.001, 0.435, 0.435, 100000435},
        {"between grid points", -100000, 100000, 0.001, 0.4351, 0.435, 100000435},
        {"a sum of tenths", 0, 1, 0.1, 0.31, 0.3, 3},
        {"a step that is no decimal", -10, 10, 0.25, 1.3, 1.25, 45},
        {"a grid not through zero keeps its own points", 0.0005, 1, 0.001, 0.0104, 0.0005 + 10 * 0.001, 10},
    };
    // Compared with EXPECT_EQ: 0.435 reached from -100000 in 100000435 steps must equal the
    // literal 0.435, and the grid from 0.0005 must yield exactly 0.0005 + 10 * 0.001.
    for (const Case& c : kExact) {
        SCOPED_TRACE(c.name);
        double value = c.value;
        EXPECT_EQ(SIUnits::LimitWithinRange(c.min, c.max, c.step, value), c.steps);
        EXPECT_EQ(value, c.want);
    }
    // A result that rounds to zero, -0.9 + 3 * 0.3 here, comes out as exactly 0.0 rather than a
    // tiny remainder; the last table case shows this does not happen when 0 lies outside the
    // range.
    double exact = 0.01;
    SIUnits::LimitWithinRange(-0.9, 1, 0.3, exact);
    EXPECT_EQ(exact, 0.0);

    // A NaN value becomes min with 0 steps: 0 in the first range, 2 in the second.
    double nan = kNaN;
    EXPECT_EQ(SIUnits::LimitWithinRange(0, 10, 0.5, nan), 0);
    EXPECT_EQ(nan, 0.0);
    double nanAbove = kNaN;
    SIUnits::LimitWithinRange(2, 10, 0.5, nanAbove);
    EXPECT_EQ(nanAbove, 2.0);
    double nanStep = 3.0;
    EXPECT_EQ(SIUnits::LimitWithinRange(0, 10, kNaN, nanStep), 0);
    EXPECT_EQ(nanStep, 3.0);
}

TEST(SIUnitsRange, DoubleToInt1TruncatesAndSaturates)
{
    struct Case {
        double x;
        int want;
    };
    // Truncates toward zero. NaN gives 0, and values beyond int, infinities included, saturate at
    // INT_MAX or INT_MIN; 2147483646.5 checks truncation just below the top.
    const Case kCases[] = {{2.9, 2},
                           {-2.9, -2},
                           {0, 0},
                           {kNaN, 0},
                           {1e20, INT_MAX},
                           {-1e20, INT_MIN},
                           {kInf, INT_MAX},
                           {-kInf, INT_MIN},
                           {2147483646.5, 2147483646}};
    for (const Case& c : kCases)
        EXPECT_EQ(SIUnits::DoubleToInt1(c.x), c.want) << c.x;
}

} // namespace
