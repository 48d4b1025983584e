#pragma once

#include <cstddef>
#include <string>

namespace jsonxx {
namespace detail {

// Appends the text with the JSON escapes of the writers: quote, backslash,
// slash and control bytes; bytes from 32 up (UTF-8 included) stay as they are.
void AppendEscaped(std::string& out, const std::string& text);

// The longest escape a byte takes (\u001f).
constexpr std::size_t kLongestEscape = 6;

// The same escapes written at out, which has room for kLongestEscape bytes
// per byte of the text; returns the end of what was written.
char* WriteEscaped(char* out, const char* text, std::size_t size);

} // namespace detail
} // namespace jsonxx
