#include "json++/NumberText.h"

#include "sys/CLocale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

namespace jsonxx {
namespace detail {
namespace {

using Wide = unsigned __int128;

// Every power of ten up to 10^27 is exact in extended precision (5^27 fits
// the 64-bit mantissa).
constexpr int kExactPowers = 27;
constexpr int kDigits = 19; // significant digits of the stored text

constexpr int kWidePowers = 38; // 10^38 < 2^127

struct IntegerPowers {
    std::uint64_t five[kExactPowers + 1];
    Wide ten[kWidePowers + 1];
};

constexpr IntegerPowers MakeIntegerPowers()
{
    IntegerPowers powers{};
    powers.five[0] = 1;
    for (int i = 1; i <= kExactPowers; ++i)
        powers.five[i] = powers.five[i - 1] * 5;
    powers.ten[0] = 1;
    for (int i = 1; i <= kWidePowers; ++i)
        powers.ten[i] = powers.ten[i - 1] * 10;
    return powers;
}

constexpr IntegerPowers kPowers = MakeIntegerPowers();

const Number kPow10[kExactPowers + 1] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L, 1e11L, 1e12L, 1e13L,
    1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L,
};

constexpr std::uint64_t kLowest19 = static_cast<std::uint64_t>(kPowers.ten[kDigits - 1]);
constexpr std::uint64_t kBeyond19 = static_cast<std::uint64_t>(kPowers.ten[kDigits]);

// ---- reading ----

// The extent of a number and, when it has at most 19 significant digits and
// a scale within the exact powers, its value: mantissa and power of ten are
// exact, so one correctly rounded multiplication or division gives what
// strtold gives, much faster. Stored fixture texts hold only such numbers.
struct Scan {
    const char* end = nullptr; // null: no number
    bool exact = false; // the value is set
};

const char* SkipDigits(const char* p, const char* end)
{
    while (p < end && static_cast<unsigned>(*p - '0') < 10)
        ++p;
    return p;
}

// Appends the digits to the mantissa (which wraps beyond 19 digits, when
// only strtold's value counts).
const char* TakeDigits(const char* p, const char* end, std::uint64_t& mantissa)
{
    for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p)
        mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
    return p;
}

const char* SkipZeros(const char* p, const char* end)
{
    while (p < end && *p == '0')
        ++p;
    return p;
}

// An integer as its 80-bit form, without the x87 unit: most numbers of
// fixture texts are integers, and loading one into the unit from a register
// costs more than building it.
Number Compose(std::uint64_t integer, bool negative)
{
    static_assert(std::numeric_limits<Number>::digits == 64, "80-bit extended precision");
    unsigned char bytes[sizeof(Number)] = {};
    int exponent = 0;
    if (integer != 0) {
        const int shift = __builtin_clzll(integer);
        integer <<= shift;
        exponent = 16383 + 63 - shift;
    }
    std::memcpy(bytes, &integer, sizeof integer);
    bytes[8] = static_cast<unsigned char>(exponent);
    bytes[9] = static_cast<unsigned char>(exponent >> 8 | (negative ? 0x80 : 0));
    Number number;
    std::memcpy(&number, bytes, sizeof number);
    return number;
}

Scan ScanNumber(const char* text, const char* end, Number& value)
{
    Scan scan;
    const char* p = text;
    const bool negative = p < end && *p == '-';
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    // Leading zeros count as digits but not as significant ones.
    std::uint64_t mantissa = 0;
    const char* integer = p;
    const char* significant = SkipZeros(p, end);
    p = TakeDigits(significant, end, mantissa);
    bool digits = p > integer;
    long significantDigits = p - significant;
    int scale = 0;
    if (p < end && *p == '.') {
        const char* fraction = ++p;
        if (significantDigits == 0)
            p = SkipZeros(p, end);
        const char* fractionDigits = p;
        p = TakeDigits(p, end, mantissa);
        digits = digits || p > fraction;
        significantDigits += p - fractionDigits;
        scale = -static_cast<int>(std::min<long>(p - fraction, 100000));
    }
    if (!digits)
        return scan;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* first = p + 1;
        const bool down = first < end && *first == '-';
        if (first < end && (*first == '-' || *first == '+'))
            ++first;
        const char* last = SkipDigits(first, end);
        if (last == first)
            return scan; // "1e": no number, as the C library's stream input decides
        int exponent = 0;
        for (const char* d = first; d < last && exponent < 100000; ++d)
            exponent = exponent * 10 + (*d - '0');
        scale += down ? -exponent : exponent;
        p = last;
    }
    scan.end = p;
    if (significantDigits > kDigits || (mantissa != 0 && (scale < -kExactPowers || scale > kExactPowers)))
        return scan;
    if (scale == 0 || mantissa == 0) {
        value = Compose(mantissa, negative);
    } else {
        const Number magnitude = static_cast<Number>(mantissa);
        value = scale < 0 ? magnitude / kPow10[-scale] : magnitude * kPow10[scale];
        value = negative ? -value : value;
    }
    scan.exact = true;
    return scan;
}

bool ReadWithStrtold(const char* text, size_t length, Number& number)
{
    char small[128];
    std::string large;
    const char* terminated = small;
    if (length < sizeof small) {
        std::memcpy(small, text, length);
        small[length] = '\0';
    } else {
        large.assign(text, length);
        terminated = large.c_str();
    }
    char* end = nullptr;
    const Number value = strtold_l(terminated, &end, sys::CLocale());
    if (end != terminated + length || std::isinf(value))
        return false;
    number = value;
    return true;
}

// ---- writing ----

// The decimal digits of a value: value ~ digits * 10^(exponent - 18), with
// digits from 10^18 to 10^19 - 1.
struct Decimal19 {
    std::uint64_t digits;
    int exponent;
};

// Rounds numerator / 2^shift to the nearest integer, ties to even, as printf
// does in the default rounding mode.
Wide RoundShift(Wide numerator, int shift)
{
    if (shift == 0)
        return numerator;
    if (shift >= 128)
        return 0;
    const Wide quotient = numerator >> shift;
    const Wide rest = numerator - (quotient << shift);
    const Wide half = Wide(1) << (shift - 1);
    return quotient + (rest > half || (rest == half && (quotient & 1)) ? 1 : 0);
}

Wide RoundDivide(Wide numerator, Wide divisor)
{
    const Wide quotient = numerator / divisor;
    const Wide rest = numerator % divisor;
    const Wide other = divisor - rest;
    return quotient + (rest > other || (rest == other && (quotient & 1)) ? 1 : 0);
}

// magnitude * 10^power rounded to an integer, computed exactly from the
// binary mantissa; false when the exact product does not fit 128 bits.
bool ScaledExactly(std::uint64_t mantissa, int binaryExponent, int power, Wide& out)
{
    if (power >= 0) {
        // mantissa * 5^power * 2^(binaryExponent + power)
        if (power > kExactPowers)
            return false;
        const Wide product = Wide(mantissa) * kPowers.five[power];
        const int shift = binaryExponent + power;
        if (shift >= 0) {
            if (shift >= 64 || (product >> (127 - shift)) != 0)
                return false;
            out = product << shift;
        } else {
            out = RoundShift(product, -shift);
        }
        return true;
    }
    // mantissa * 2^binaryExponent / 10^-power
    if (-power > kWidePowers)
        return false;
    Wide numerator = mantissa;
    Wide divisor = kPowers.ten[-power];
    if (binaryExponent >= 0) {
        if (binaryExponent > 63)
            return false;
        numerator <<= binaryExponent;
    } else {
        if (-binaryExponent > 127 - 64 || (divisor >> (127 + binaryExponent)) != 0)
            return false;
        divisor <<= -binaryExponent;
    }
    out = RoundDivide(numerator, divisor);
    return true;
}

// A value's sign, 64-bit mantissa and power of two (value = mantissa *
// 2^exponent when finite), straight from its 80-bit form: libm's frexp and
// the casts between floating and integer values switch the x87 rounding
// mode, which costs more than all the rest.
struct Binary {
    std::uint64_t mantissa;
    int exponent;
    bool negative;
    bool finite;
};

Binary Decompose(Number number)
{
    static_assert(std::numeric_limits<Number>::digits == 64, "80-bit extended precision");
    unsigned char bytes[sizeof(Number)];
    std::memcpy(bytes, &number, sizeof bytes);
    Binary binary;
    std::memcpy(&binary.mantissa, bytes, sizeof binary.mantissa);
    const int biased = bytes[8] | (bytes[9] & 0x7F) << 8;
    binary.exponent = (biased == 0 ? 1 : biased) - 16383 - 63;
    binary.negative = (bytes[9] & 0x80) != 0;
    binary.finite = biased != 0x7FFF;
    return binary;
}

// The value as an integer, when it is one below 10^18.
bool SmallInteger(const Binary& binary, std::uint64_t& integer)
{
    if (binary.exponent > 0 || binary.exponent <= -64)
        return false;
    const int shift = -binary.exponent;
    if (shift > 0 && (binary.mantissa & ((std::uint64_t(1) << shift) - 1)) != 0)
        return false;
    integer = binary.mantissa >> shift;
    return integer < kLowest19;
}

// For a finite value other than zero.
bool ToDecimal19(const Binary& binary, Decimal19& decimal)
{
    const std::uint64_t mantissa = binary.mantissa;
    const int binaryExponent = binary.exponent;
    // floor(log10(2^(e + 63))), by 78913 / 2^18 ~ log10(2); corrected below.
    int exponent = ((binaryExponent + 63) * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Wide scaled = 0;
        if (!ScaledExactly(mantissa, binaryExponent, kDigits - 1 - exponent, scaled))
            return false;
        if (scaled >= kBeyond19) {
            ++exponent;
        } else if (scaled < kLowest19) {
            --exponent;
        } else {
            decimal = {static_cast<std::uint64_t>(scaled), exponent};
            return true;
        }
    }
    return false;
}

size_t WithoutTrailingZeros(const char* digits, size_t count)
{
    while (count > 0 && digits[count - 1] == '0')
        --count;
    return count;
}

void AppendFraction(std::string& out, const char* digits, size_t count)
{
    count = WithoutTrailingZeros(digits, count);
    if (count > 0) {
        out += '.';
        out.append(digits, count);
    }
}

// "%.19Lg" from the exact decimal digits: fixed notation for exponents from
// -4 to 18, else scientific; trailing zeros and point dropped.
void AppendGeneral(std::string& out, bool negative, const Decimal19& decimal)
{
    char digits[kDigits];
    std::to_chars(digits, digits + kDigits, decimal.digits);
    if (negative)
        out += '-';
    const int exponent = decimal.exponent;
    if (exponent >= 0 && exponent < kDigits) {
        out.append(digits, static_cast<size_t>(exponent) + 1);
        AppendFraction(out, digits + exponent + 1, static_cast<size_t>(kDigits - 1 - exponent));
    } else if (exponent < 0 && exponent >= -4) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out.append(digits, WithoutTrailingZeros(digits, kDigits));
    } else {
        out += digits[0];
        AppendFraction(out, digits + 1, kDigits - 1);
        char tail[8];
        const std::to_chars_result r =
            std::to_chars(tail, tail + sizeof tail, exponent < 0 ? -exponent : exponent);
        out += exponent < 0 ? "e-" : "e+";
        if (r.ptr - tail < 2)
            out += '0';
        out.append(tail, r.ptr);
    }
}

} // namespace

size_t ReadNumberText(const char* text, const char* end, Number& number)
{
    const Scan scan = ScanNumber(text, end, number);
    if (!scan.end)
        return 0;
    const auto length = static_cast<size_t>(scan.end - text);
    if (!scan.exact && !ReadWithStrtold(text, length, number))
        return 0;
    return length;
}

void AppendNumberText(std::string& out, Number number)
{
    const Binary binary = Decompose(number);
    if (!binary.finite) {
        out += "null";
        return;
    }
    char buffer[64];
    std::uint64_t integer = 0;
    if (binary.mantissa == 0 || SmallInteger(binary, integer)) {
        char* cursor = buffer;
        if (binary.negative)
            *cursor++ = '-';
        const std::to_chars_result r = std::to_chars(cursor, buffer + sizeof buffer, integer);
        out.append(buffer, r.ptr);
        return;
    }
    Decimal19 decimal;
    if (ToDecimal19(binary, decimal)) {
        AppendGeneral(out, binary.negative, decimal);
        return;
    }
    int length;
    {
        sys::CLocaleScope scope;
        length = std::snprintf(buffer, sizeof buffer, "%.19Lg", number);
    }
    out.append(buffer, static_cast<size_t>(length));
}

} // namespace detail
} // namespace jsonxx
