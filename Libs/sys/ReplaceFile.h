#pragma once

// Replacing a file the user owns: the bytes go to a new file beside it, which
// then takes the old one's place, so a failed save leaves the old file whole.

#include <cstddef>
#include <string>

namespace sys {

// Writes the bytes, flushed to the disk, under the path (8-bit, as the file
// system takes it), keeping the mode of a file it replaces (a new file gets
// rw-r--r--). False, with the old file untouched, when any step fails.
bool ReplaceFile(const std::string& path, const void* bytes, std::size_t count);

inline bool ReplaceFile(const std::string& path, const std::string& bytes)
{
    return ReplaceFile(path, bytes.data(), bytes.size());
}

} // namespace sys
