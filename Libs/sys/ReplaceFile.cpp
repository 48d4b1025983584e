#include "sys/ReplaceFile.h"

#include "sys/Platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>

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
        ::sync_file_range(mFd,
                          static_cast<off_t>(mStarted),
                          static_cast<off_t>(mWritten - mStarted),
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

// A new file of its own beside the path, created with the mode the umask
// leaves of rw-rw-rw- (mkstemp's would be rw------- whatever the umask); -1,
// with errno, when none could be made.
int CreateFileBeside(const std::string& path, std::string& temp)
{
    constexpr int kAttempts = 100;
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temp = path + ".";
        for (int n = 0; n < 6; ++n)
            temp += kLetters[letter(random)];
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// A file that is replaced keeps its mode.
void KeepMode(int fd, const std::string& path)
{
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
}

// Hands the producer a sink on the open file, flushes it to the disk and
// closes it. False when a step failed or the producer gave up, with errno the
// reason of the failed step (0 when the producer gave up). When the producer
// throws, the file is closed and removed.
bool WriteToDisk(int fd, const std::string& path, const std::function<bool(const FileSink&)>& produce)
{
    EarlyWriteBack writeBack(fd);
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
        ::unlink(path.c_str());
        throw;
    }
    const bool written = produced && ::fsync(fd) == 0;
    if (produced && !written)
        error = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed)
        error = errno;
    errno = error;
    return written && closed;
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
    std::string temp;
    const int fd = CreateFileBeside(path, temp);
    if (fd < 0)
        return false;
    KeepMode(fd, path);
    if (WriteToDisk(fd, temp, produce) && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    const int error = errno;
    ::unlink(temp.c_str());
    errno = error;
    return false;
}

bool WriteNewFile(const std::string& path, unsigned mode, const std::function<bool(const FileSink&)>& produce)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    // Exactly the mode asked for, whatever the umask.
    ::fchmod(fd, mode);
    if (WriteToDisk(fd, path, produce))
        return true;
    const int error = errno;
    ::unlink(path.c_str());
    errno = error;
    return false;
}

} // namespace sys
