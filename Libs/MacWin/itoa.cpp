#include "MacWin/itoa.h"

#include <charconv>

namespace {
constexpr int kBufferSize = 32;
}

char* itoa(int value, char* buffer, int)
{
    // to_chars ignores the locale; an int needs at most 11 characters.
    const std::to_chars_result end = std::to_chars(buffer, buffer + kBufferSize - 1, value);
    *end.ptr = '\0';
    return buffer;
}
