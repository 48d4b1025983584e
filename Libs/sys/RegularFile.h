#pragma once

// Reading a file that the user named or owns: a FIFO, socket or device at its
// path is refused at once, with its reason, rather than holding the reader
// until some other program writes to it.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace sys {

// Why something of this type (a stat's st_mode) is no file to read or
// replace, in a few words; empty for a regular file.
std::string NotAFileReason(unsigned mode);

// Opens a regular file to read, closed on exec, without waiting on what is no
// file. -1, with the reason in a few words, when there is none to read.
int OpenFileToRead(const std::string& path, std::string& reason);

// Told after each piece read the bytes read so far and the file's size;
// false stops the read.
using ReadGoesOn = std::function<bool(std::uint64_t done, std::uint64_t size)>;

// The whole content of a regular file of at most maxBytes; false, with the
// reason, when there is none to read, it is larger or goesOn stopped it.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason,
                   std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max(),
                   ReadGoesOn const& goesOn = ReadGoesOn());

} // namespace sys
