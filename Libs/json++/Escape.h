#pragma once

#include <string>

namespace jsonxx {
namespace detail {

// Appends the text with the JSON escapes of the writers: quote, backslash,
// slash and control bytes; bytes from 32 up (UTF-8 included) stay as they are.
void AppendEscaped(std::string& out, const std::string& text);

} // namespace detail
} // namespace jsonxx
