#pragma once

// Replacing a file the user owns: the bytes go to a new file beside it, which
// then takes the old one's place, so a failed save leaves the old file whole.
// The new file is locked while it is written, so that a start can tell the
// new files that a killed save left behind from those still being written.
// Making a file that holds the user's work and must replace nothing.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sys {

// What tells that a file is still the one a program read or wrote.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    bool operator==(const FileIdentity& other) const;
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// False, with errno, when the open file cannot be asked.
bool IdentityOf(int fd, FileIdentity& identity);

// Where the bytes of a new file go, piece by piece.
class FileSink {
public:
    using Write = std::function<bool(const void* bytes, std::size_t count)>;
    using Copied = std::function<void(std::size_t count)>;

    // `fd` is the file written, for copies the system makes (-1 for none),
    // which `copied` is told of.
    explicit FileSink(Write write, int fd = -1, Copied copied = Copied())
        : mWrite(std::move(write)), mFd(fd), mCopied(std::move(copied))
    {
    }

    // Appends the bytes; false, with errno, when they could not be written.
    bool operator()(const void* bytes, std::size_t count) const { return mWrite(bytes, count); }
    // Appends count bytes from the offset of the open file `from`, without
    // bringing them through this process where the system can. False, with
    // errno, when they could not be copied; `sourceFailed` then tells whether
    // reading them failed (or the file ended first) rather than writing.
    bool CopyRange(int from, std::uint64_t offset, std::uint64_t count, bool& sourceFailed) const;

private:
    bool CopyByHand(int from, std::uint64_t offset, std::uint64_t count, bool& sourceFailed) const;

    Write mWrite;
    int mFd;
    Copied mCopied;
};

// Writes what the producer hands to its sink, piece by piece, flushed to the
// disk, under the path (8-bit, as the file system takes it), keeping the mode
// of a file it replaces (a new file gets what the umask leaves of rw-rw-rw-).
// A symbolic link at the path stays: the file it leads to is replaced (made
// when missing), beside itself. False, with the old file untouched, when any
// step fails or the producer returns false; errno then holds the reason of
// the failed step (0 when the producer gave up). `written`, when given, gets
// the identity of the new file.
bool ReplaceFile(const std::string& path, const std::function<bool(const FileSink&)>& produce,
                 FileIdentity* written = nullptr);

// What a start found beside a file among the names its replacements give
// their new files.
struct LeftBeside {
    int removed = 0;
    // Those that stayed, in the file's folder (through a link: its
    // target's), that no replacement is writing: not proven dead and cut short.
    std::vector<std::string> kept;
};

// Whether the open file (read by position) is proven cut short: what a
// replacement writes, ended before it was whole.
using CutShort = std::function<bool(int fd)>;

// Removes the new files that replacements of the path (through a link: of its
// target) left behind when their process ended mid-write: those of this user
// that no process is writing and that `cutShort` proves cut short. Those of an
// earlier version's forms (the path, a dot, perhaps "saving-", and six letters
// and digits) go only where that version's save is over: the first once older
// than the file and not a word or a number, the second once no process
// writes it. A file of those names that stays is told.
LeftBeside RemoveAbandonedReplacements(const std::string& path, const CutShort& cutShort);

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
