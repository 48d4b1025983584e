#pragma once

// Number text of the reader and the writers, independent of the process
// locale: the program runs under a Qt application that sets LC_NUMERIC from
// the environment, and a decimal comma must never reach JSON.

#include "json++/jsonxx.h"

#include <cstddef>
#include <string>

namespace jsonxx {
namespace detail {

// Converts text that the reader has already cut to the number grammar
// (sign, digits, fraction, exponent). False when the text is not a whole
// number or overflows.
bool ReadNumberText(const char* text, size_t length, Number& number);

// The general format with 19 significant digits ("%.19Lg" in the C locale);
// infinities and NaN, which no JSON reader accepts, are written as null.
void AppendNumberText(std::string& out, Number number);

} // namespace detail
} // namespace jsonxx
