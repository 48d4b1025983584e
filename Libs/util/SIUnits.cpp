#include "util/SIUnits.h"

#include "sys/LocaleInfo.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale>
#include <ostream>
#include <sstream>
#include <string>

const char SIUnits::smPosPrefixs[4] = {'\0', 'K', 'M', 'G'};
const char SIUnits::smNegPrefixs[6] = {'m', '\xB5', 'n', 'p', 'f', 'a'};
const char SIUnits::smValidPrefixs[11] = {'\0', 'K', 'M', 'G', 'm', '\xB5', 'u', 'n', 'p', 'f', 'a'};

namespace {

// Sets the notation on the caller's stream, keeping its other flags, and writes
// through the classic locale, so a German desktop still gets a decimal point.
// Notation and point are replaced, not added: fixed | scientific would be hexfloat.
void WriteNumber(std::ostream& os, double value, int decimals, std::ios::fmtflags notation)
{
    os.setf(notation, std::ios::floatfield);
    if (decimals != 0)
        os.setf(std::ios::showpoint);
    else
        os.unsetf(std::ios::showpoint);
    os.precision(decimals);
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text.flags(os.flags());
    text.precision(decimals);
    text << value;
    os << text.str();
}

// Rounds down to a multiple of 10^power. A quotient within a few units in the
// last place of a whole number counts as that number: one division leaves that
// much noise (4.35 / 0.01 is 434.99999999999994), while a value really below a
// multiple (129.99999999 at tens) stays below it.
double RoundDownTo(double x, int power)
{
    const double unit = std::pow(10.0, power);
    const double n = x / unit;
    const double nearest = std::round(n);
    const double noise = 4 * std::numeric_limits<double>::epsilon() * std::fabs(n);
    return (std::fabs(n - nearest) <= noise ? nearest : std::floor(n)) * unit;
}

// The decimal magnitude of a number text that from_chars found out of range:
// above 0 it overflowed, otherwise it underflowed.
long Magnitude(const std::string& number)
{
    long intDigits = 0;
    long firstNonZero = -1;
    long digits = 0;
    size_t i = (number[0] == '-' || number[0] == '+') ? 1 : 0;
    bool inFraction = false;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        if (number[i] == '.') {
            inFraction = true;
            continue;
        }
        if (firstNonZero < 0 && number[i] != '0')
            firstNonZero = digits;
        ++digits;
        intDigits += inFraction ? 0 : 1;
    }
    long exponent = 0;
    if (i < number.size()) {
        const bool negative = number[i + 1] == '-';
        for (size_t k = i + 1; k < number.size(); ++k)
            if (number[k] >= '0' && number[k] <= '9')
                exponent = std::min(exponent * 10 + (number[k] - '0'), 1000000L);
        exponent = negative ? -exponent : exponent;
    }
    return intDigits - 1 - std::max(firstNonZero, 0L) + exponent;
}

size_t SkipDigits(const std::string& s, size_t i)
{
    while (i < s.size() && s[i] >= '0' && s[i] <= '9')
        ++i;
    return i;
}

// The length of the longest leading decimal number (sign, digits, fraction,
// exponent); 0 when the text does not begin with one.
size_t LeadingNumberLength(const std::string& s)
{
    size_t i = (!s.empty() && (s[0] == '+' || s[0] == '-')) ? 1 : 0;
    const size_t intEnd = SkipDigits(s, i);
    size_t end = intEnd;
    if (end < s.size() && s[end] == '.')
        end = SkipDigits(s, end + 1);
    if (end - i - (end > intEnd ? 1 : 0) == 0)
        return 0;
    if (end < s.size() && (s[end] == 'e' || s[end] == 'E')) {
        size_t exp = end + 1;
        if (exp < s.size() && (s[exp] == '+' || s[exp] == '-'))
            ++exp;
        const size_t expEnd = SkipDigits(s, exp);
        if (expEnd > exp)
            end = expEnd;
    }
    return end;
}

double ParseNumber(std::string number)
{
    if (number[0] == '+')
        number.erase(0, 1);
    double value = 0.0;
    const auto result = std::from_chars(number.data(), number.data() + number.size(), value);
    if (result.ec == std::errc::result_out_of_range) {
        const double size = Magnitude(number) > 0 ? HUGE_VAL : 0.0;
        value = number[0] == '-' ? -size : size;
    }
    return value;
}

// min + n x step carries the rounding of both terms: from a minimum of -100000,
// 0.435 comes out as 0.43499999999767. Where the grid is also a grid from zero,
// the point computed from zero is the double nearest to it.
double GridPointFromZero(double snapped, double step, double noise)
{
    const double perUnit = std::round(1 / step);
    const bool decimalStep =
        std::isfinite(perUnit) && perUnit >= 1 && std::fabs(1 / step - perUnit) <= perUnit * 1e-9;
    const double fromZero =
        decimalStep ? std::round(snapped * perUnit) / perUnit : std::round(snapped / step) * step;
    return std::fabs(fromZero - snapped) <= noise ? fromZero : snapped;
}

} // namespace

bool SIUnits::IsPrefixChar(char c)
{
    return std::memchr(smValidPrefixs, c, sizeof smValidPrefixs) != nullptr;
}

bool SIUnits::IsNumberOrPrefix(char c)
{
    if (c == '\0')
        return false;
    if ((c >= '0' && c <= '9') || c == smMicroSign)
        return true;
    // '.' as well as ',': ConvertToDouble reads both as the decimal point.
    if (std::strchr("+-EeFGMKmunpfa,.", c) != nullptr)
        return true;
    return LocaleInfo::TheLocaleInfo.mDecimalSep.find(c) != std::string::npos;
}

int SIUnits::Pow10ScaleFactor(char c)
{
    switch (c) {
    case 'G': return 9;
    case 'M': return 6;
    case 'K': return 3;
    case 'm': return -3;
    case 'u':
    case smMicroSign: return -6;
    case 'n': return -9;
    case 'p': return -12;
    case 'f': return -15;
    case 'a': return -18;
    default: return 0;
    }
}

double SIUnits::ScaleFactor(char c)
{
    return std::pow(10.0, Pow10ScaleFactor(c));
}

int SIUnits::ResolutionToPrecision(double resolution)
{
    if (resolution == 0 || !std::isfinite(resolution))
        return 0;
    return static_cast<int>(std::floor(std::log10(std::fabs(resolution))));
}

char SIUnits::ChoosePrefix(double x, int negLimit, int posLimit, double& scale)
{
    scale = 1.0;
    if (!std::isfinite(x))
        return '\0';
    const double lg = x == 0 ? 0.0 : std::log10(std::fabs(x));
    if (x == 0 || lg >= 0) {
        const int power = x == 0 ? 0 : static_cast<int>(std::floor(lg));
        const int i = std::clamp(std::min(posLimit / 3, power / 3), 0, 3);
        scale = std::pow(10.0, 3 * i);
        return smPosPrefixs[i];
    }
    // The nudge makes exact powers of 1000 take the larger prefix (0.001 is "m").
    const double j = std::min(5.0, std::floor(std::max(0.0, lg / -3 - 5 * std::ldexp(1.0, -51))));
    const int i = std::clamp(std::min(negLimit / -3, static_cast<int>(j)), 0, 5);
    scale = std::pow(10.0, -3 * i - 3);
    return smNegPrefixs[i];
}

void SIUnits::FormatNumber(double x, double resolution, std::ostream& os)
{
    FormatNumber(x, ResolutionToPrecision(resolution), os);
}

void SIUnits::FormatNumber(double x, int power, std::ostream& os)
{
    int decimals = 0;
    if (power >= 1)
        x = RoundDownTo(x, power);
    else
        decimals = -power;
    const double size = std::fabs(x);
    const bool scientific = size > 1000000.0 || (x != 0 && size < 0.000001);
    WriteNumber(os, x, decimals, scientific ? std::ios::scientific : std::ios::fixed);
}

void SIUnits::FormatNumberWithPrefix(double x, int power, int negLimit, int posLimit, std::ostream& os)
{
    double scale = 1.0;
    const char prefix = ChoosePrefix(x, negLimit, posLimit, scale);
    const int q = power - Pow10ScaleFactor(prefix);
    double scaled = x / scale;
    int decimals = 0;
    if (q >= 0)
        scaled = RoundDownTo(scaled, q);
    else
        decimals = -q;
    WriteNumber(os, scaled, decimals, std::ios::fixed);
    os << ' ';
    if (prefix != '\0')
        os << prefix;
}

void SIUnits::FormatNumberWithPrefix(double x, double resolution, int negLimit, int posLimit,
                                     std::ostream& os)
{
    FormatNumberWithPrefix(x, ResolutionToPrecision(resolution), negLimit, posLimit, os);
}

void SIUnits::FormatFixedNumberWithPrefix(double x, int decimals, int negLimit, int posLimit,
                                          std::ostream& os)
{
    double scale = 1.0;
    const char prefix = ChoosePrefix(x, negLimit, posLimit, scale);
    WriteNumber(os, x / scale, std::max(decimals, 0), std::ios::fixed);
    os << ' ';
    if (prefix != '\0')
        os << prefix;
}

double SIUnits::ConvertToDouble(const char* text, char defaultPrefix, bool prefixAllowed)
{
    if (text == nullptr)
        return 0.0;
    std::string s;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p != ' ')
            s += *p == ',' ? '.' : *p;
    const size_t length = LeadingNumberLength(s);
    if (length == 0)
        return 0.0;
    const double value = ParseNumber(s.substr(0, length));
    if (!prefixAllowed)
        return value;
    char prefix = (length < s.size() && IsPrefixChar(s[length])) ? s[length] : '\0';
    if (prefix == '\0' && length == s.size())
        prefix = defaultPrefix;
    return value * ScaleFactor(prefix);
}

int SIUnits::LimitWithinRange(double min, double max, double step, double& value)
{
    double v = value;
    // Not a number takes the lowest place in the range.
    if (v < min || std::isnan(v))
        v = min;
    if (v > max)
        v = max;
    double steps = std::trunc((v - min) / step + 0.5);
    if (step == 0 || !std::isfinite(step) || !std::isfinite(steps)) {
        // No grid (a step of 0 or infinite) or no number: nothing to snap to.
        value = v;
        return 0;
    }
    v = min + steps * step;
    const double noise =
        4 * std::numeric_limits<double>::epsilon() * (std::fabs(min) + std::fabs(steps * step));
    if (v > max) {
        // Rounding up passed the top of a range that is no whole number of steps:
        // take the step below. A grid point that passes it by rounding noise only is the top.
        if (v - max > noise && steps > 0) {
            steps -= 1;
            v = min + steps * step;
        } else {
            v = max;
        }
    }
    if (const double exact = GridPointFromZero(v, step, noise); exact >= min && exact <= max)
        v = exact;
    // A rounding remainder near zero is zero, where zero is in the range.
    const bool remainder = std::fabs(v) < step / 10 && min <= 0 && max >= 0;
    value = remainder ? 0.0 : v;
    return DoubleToInt1(steps);
}

int SIUnits::DoubleToInt1(double x)
{
    if (std::isnan(x))
        return 0;
    if (x >= 2147483647.0)
        return INT_MAX;
    if (x <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(x);
}
