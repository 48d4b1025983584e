#pragma once

// Number text of the reader and the writers, independent of the process
// locale: the program runs under a Qt application that sets LC_NUMERIC from
// the environment, and a decimal comma must never reach JSON.

#include "json++/jsonxx.h"

#include <cstddef>
#include <string>

namespace jsonxx {
namespace detail {

// Reads the number at the start of the text as the C locale's formatted
// input of a floating number does: optional sign, digits with one optional
// decimal point, and an exponent only after a digit. Returns how many bytes
// it took, or 0 (number unchanged) when the text does not start with a
// number or the number overflows.
size_t ReadNumberText(const char* text, const char* end, Number& number);

// The bytes that can belong to a number: what a stream reader gathers before
// handing it to ReadNumberText.
inline bool IsNumberByte(int c)
{
    return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
}

// The general format with 19 significant digits ("%.19Lg" in the C locale);
// infinities and NaN, which no JSON reader accepts, are written as null.
void AppendNumberText(std::string& out, Number number);

} // namespace detail
} // namespace jsonxx
