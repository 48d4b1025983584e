#pragma once

// Free trace helpers: formatted text to the group "Global", and type names
// without the "class " prefix.

namespace sys::trace {

// Cuts the text to 4,095 characters; traces only while "Global" is enabled.
void printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

const char* ProcessRttiName(const char* name);

} // namespace sys::trace
