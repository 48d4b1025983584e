#pragma once

// SIUnits: number text for ranged floating-point values: keeping a value on its
// step grid, writing it to a resolution with an optional SI prefix letter, and
// reading typed text back. Number text is the same in every locale: the decimal
// point is always '.', and ',' is read as one too.

#include <iosfwd>

class SIUnits {
public:
    // One byte per prefix; the micro sign is the single byte 0xB5, the zero byte is "none".
    static const char smPosPrefixs[4];
    static const char smNegPrefixs[6];
    static const char smValidPrefixs[11];
    static constexpr char smSmallestPrefix = 'a';
    static constexpr char smLargestPrefix = 'G';
    static constexpr char smMicroSign = '\xB5';

    static bool IsPrefixChar(char c);
    static bool IsNumberOrPrefix(char c);
    static int Pow10ScaleFactor(char c);
    static double ScaleFactor(char c);

    // floor(log10(|r|)); 0 for a resolution of 0 or one that is not finite.
    static int ResolutionToPrecision(double resolution);

    // The prefix letter (0 for none) for x, of a power within [negLimit, posLimit],
    // and its scale factor.
    static char ChoosePrefix(double x, int negLimit, int posLimit, double& scale);

    static void FormatNumber(double x, double resolution, std::ostream& os);
    static void FormatNumber(double x, int power, std::ostream& os);
    static void FormatNumberWithPrefix(double x, int power, int negLimit, int posLimit, std::ostream& os);
    static void FormatNumberWithPrefix(double x, double resolution, int negLimit, int posLimit,
                                       std::ostream& os);
    static void FormatFixedNumberWithPrefix(double x, int decimals, int negLimit, int posLimit,
                                            std::ostream& os);

    // The leading number of the text, scaled by the prefix letter after it; 0 without a number.
    static double ConvertToDouble(const char* text, char defaultPrefix, bool prefixAllowed);

    // Clamps value into [min, max] and onto the step grid from min, keeping it within
    // [min, max] when the range is no whole number of steps; returns the steps above min.
    static int LimitWithinRange(double min, double max, double step, double& value);

    // x truncated toward zero; saturated at the int limits, 0 for NaN.
    static int DoubleToInt1(double x);
};
