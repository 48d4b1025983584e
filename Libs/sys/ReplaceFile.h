#pragma once

// Replacing a file the user owns: the bytes go to a new file beside it, which
// then takes the old one's place, so a failed save leaves the old file whole.
// Making a file that holds the user's work and must replace nothing.

#include <cstddef>
#include <functional>
#include <string>

namespace sys {

// Takes the next bytes of the new file; false when they could not be written.
using FileSink = std::function<bool(const void* bytes, std::size_t count)>;

// Writes what the producer hands to its sink, piece by piece, flushed to the
// disk, under the path (8-bit, as the file system takes it), keeping the mode
// of a file it replaces (a new file gets what the umask leaves of rw-rw-rw-).
// A symbolic link at the
// path stays: the file it leads to is replaced (made when missing), beside
// itself. False, with the old file untouched, when any step fails or the
// producer returns false; errno then holds the reason of the failed step (0
// when the producer gave up).
bool ReplaceFile(const std::string& path, const std::function<bool(const FileSink&)>& produce);

// Writes what the producer hands to its sink into a new file at the path,
// with exactly the mode (rw------- for what only its owner may read), flushed
// to the disk. Never through a link and never over anything that is there:
// then false with errno EEXIST. False, with no file left, when any step fails
// or the producer returns false; errno as for ReplaceFile.
bool WriteNewFile(const std::string& path, unsigned mode,
                  const std::function<bool(const FileSink&)>& produce);

// The path with the symbolic links of its last part followed to what they
// lead to, which need not exist. False, with errno set, when a link cannot be
// read or they run in a loop.
bool ResolveFileLinks(const std::string& path, std::string& target);

inline bool ReplaceFile(const std::string& path, const void* bytes, std::size_t count)
{
    return ReplaceFile(path, [bytes, count](const FileSink& sink) { return sink(bytes, count); });
}

inline bool ReplaceFile(const std::string& path, const std::string& bytes)
{
    return ReplaceFile(path, bytes.data(), bytes.size());
}

} // namespace sys
