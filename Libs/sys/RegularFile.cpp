/*
 * Opens and reads regular files while refusing, with a short reason in words, any path that holds
 * a FIFO, socket, device or directory. OpenFileToRead opens without blocking, judges the opened
 * descriptor's type through NotAFileReason, then turns blocking back on. ReadWholeFile builds on
 * it, reading in 64 KiB pieces under a size cap and an optional progress callback. A failed open
 * is explained by OpenFailureReason, which follows links to name a missing target.
 */
#include "sys/RegularFile.h"

#include "sys/ReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace sys {

namespace {

std::string ErrnoText(int error)
{
    return std::generic_category().message(error);
}

// The reason of an open that failed: what stands at the path when that is
// no file (a socket cannot be opened at all), else the error's own text.
std::string OpenFailureReason(const std::string& path, int error)
{
    std::string target;
    // With ENOENT, a path that resolves to another name was a link whose final target is missing.
    if (error == ENOENT && ResolveFileLinks(path, target) && target != path)
        return "it is a link to " + target + ", which does not exist";
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode))
        return NotAFileReason(info.st_mode);
    return ErrnoText(error);
}

} // namespace

std::string NotAFileReason(unsigned mode)
{
    if (S_ISREG(mode))
        return std::string();
    if (S_ISDIR(mode))
        return ErrnoText(EISDIR);
    if (S_ISFIFO(mode))
        return "it is a named pipe (FIFO), not a file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a file";
    // Every remaining type, character and block devices among them, is called a device.
    return "it is a device, not a file";
}

int OpenFileToRead(const std::string& path, std::string& reason)
{
    // Without O_NONBLOCK, opening a FIFO waits for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        reason = OpenFailureReason(path, errno);
        return -1;
    }
    struct stat info {};
    // The type is judged on the descriptor, not the path, so the thing opened is the thing
    // checked.
    reason = ::fstat(fd, &info) != 0 ? ErrnoText(errno) : NotAFileReason(info.st_mode);
    if (!reason.empty()) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& reason, std::uint64_t maxBytes,
                   ReadGoesOn const& goesOn)
{
    constexpr std::size_t kPiece = 64 << 10;
    bytes.clear();
    const int fd = OpenFileToRead(path, reason);
    if (fd < 0)
        return false;
    struct stat info {};
    // A size of 0 means empty or unknown, and goesOn is then told 0 as the size.
    const std::uint64_t size =
        ::fstat(fd, &info) == 0 && info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
    // For a 100000-byte file within the cap this reserves 165536 bytes, leaving room for the final
    // read that returns 0.
    if (size > 0 && size <= maxBytes)
        bytes.reserve(static_cast<std::size_t>(size) + kPiece);
    for (;;) {
        const std::size_t done = bytes.size();
        bytes.resize(done + kPiece);
        const ssize_t got = ::read(fd, bytes.data() + done, kPiece);
        bytes.resize(done + (got > 0 ? static_cast<std::size_t>(got) : 0));
        // An interrupted read retries with the string already trimmed back to what was read.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            reason = ErrnoText(errno);
        else if (bytes.size() > maxBytes)
            reason = "it is too large";
        else if (got > 0 && goesOn && !goesOn(bytes.size(), size))
            reason = "its read was stopped";
        // A read may pass maxBytes by up to one piece before the file is refused: with maxBytes
        // 10, a 100-byte file is refused after its first read.
        if (got <= 0 || !reason.empty())
            break;
    }
    ::close(fd);
    // No partial content reaches the caller on failure.
    if (!reason.empty())
        bytes.clear();
    return reason.empty();
}

} // namespace sys
