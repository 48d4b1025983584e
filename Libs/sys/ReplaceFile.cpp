#include "sys/ReplaceFile.h"

#include "sys/Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace sys {

namespace {

bool WriteAll(int fd, const char* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Large files are handed to the disk while they are written, so that the
// final flush waits only for the last piece instead of the whole file.
class EarlyWriteBack {
public:
    explicit EarlyWriteBack(int fd) : mFd(fd) {}

    void Written(std::size_t count)
    {
        mWritten += count;
        if (mWritten - mStarted < kPiece)
            return;
#ifdef __linux__
        ::sync_file_range(mFd, static_cast<off_t>(mStarted), static_cast<off_t>(mWritten - mStarted),
                          SYNC_FILE_RANGE_WRITE);
#endif
        mStarted = mWritten;
    }

private:
    static constexpr std::size_t kPiece = 4 << 20;
    int mFd;
    std::size_t mWritten = 0;
    std::size_t mStarted = 0;
};

void CopyMode(int fd, const std::string& path)
{
    struct stat old {};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

bool ResolveFileLinks(const std::string& path, std::string& target)
{
    // As many links as the kernel follows in one path.
    constexpr int kMostLinks = 40;
    target = path;
    for (int links = 0; links < kMostLinks; ++links) {
        struct stat info {};
        if (::lstat(target.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return true;
        const std::string next = platform::ReadLink(target);
        if (next.empty())
            return false;
        target = next.front() == '/' ? next : FolderOf(target) + next;
    }
    errno = ELOOP;
    return false;
}

bool ReplaceFile(const std::string& linkOrPath, const std::function<bool(const FileSink&)>& produce)
{
    // A link (a workspace kept on a synced drive) stays; its target is replaced, in the target's folder.
    std::string path;
    if (!ResolveFileLinks(linkOrPath, path))
        return false;
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    CopyMode(fd, path);
    EarlyWriteBack writeBack(fd);
    // The reason of the step that failed, for the caller in errno; none when the producer gave up.
    int error = 0;
    const FileSink sink = [fd, &writeBack, &error](const void* bytes, std::size_t count) {
        if (!WriteAll(fd, static_cast<const char*>(bytes), count)) {
            error = errno;
            return false;
        }
        writeBack.Written(count);
        return true;
    };
    bool produced = false;
    try {
        produced = produce(sink);
    } catch (...) {
        // No half-written file is left beside the user's.
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    const bool written = produced && ::fsync(fd) == 0;
    if (produced && !written)
        error = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed)
        error = errno;
    if (written && closed) {
        if (std::rename(temp.c_str(), path.c_str()) == 0)
            return true;
        error = errno;
    }
    ::unlink(temp.c_str());
    errno = error;
    return false;
}

} // namespace sys
