#include "json++/NumberText.h"

#include "sys/CLocale.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace jsonxx {
namespace detail {
namespace {

constexpr int kShortDigits = 18;
const Number kPow10[kShortDigits + 1] = {
    1e0L, 1e1L, 1e2L, 1e3L, 1e4L, 1e5L, 1e6L, 1e7L, 1e8L, 1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L,
};

// Up to 18 digits without exponent: mantissa and power of ten are exact in
// extended precision, so one correctly rounded division gives what strtold
// gives, much faster. Fixture files hold mostly such numbers.
bool ReadShortDecimal(const char* text, size_t length, Number& number)
{
    size_t i = 0;
    const bool negative = length > 0 && text[0] == '-';
    if (length > 0 && (text[0] == '-' || text[0] == '+'))
        ++i;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    for (; i < length; ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            if (++digits > kShortDigits)
                return false;
            mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            decimals += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0)
        return false;
    const Number magnitude = static_cast<Number>(mantissa) / kPow10[decimals];
    number = negative ? -magnitude : magnitude;
    return true;
}

} // namespace

bool ReadNumberText(const char* text, size_t length, Number& number)
{
    if (ReadShortDecimal(text, length, number))
        return true;
    const std::string terminated(text, length);
    char* end = nullptr;
    const Number value = strtold_l(terminated.c_str(), &end, sys::CLocale());
    if (end != terminated.c_str() + length || std::isinf(value))
        return false;
    number = value;
    return true;
}

void AppendNumberText(std::string& out, Number number)
{
    if (!std::isfinite(number)) {
        out += "null";
        return;
    }
    char buffer[64];
    if (number == std::trunc(number) && std::fabs(number) < kPow10[kShortDigits]
        && !(number == 0 && std::signbit(number))) {
        const std::to_chars_result r =
            std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(number));
        out.append(buffer, r.ptr);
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
