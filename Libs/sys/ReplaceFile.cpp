#include "sys/ReplaceFile.h"

#include "sys/Platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace sys {

namespace {

// A replacement's new file: the path, this mark and six letters, a name no
// user gives a copy of theirs.
constexpr char kNewFileMark[] = ".velmora-saving-";
// Earlier versions' new files: the path, ".saving-" and six letters, locked
// while written, and before that the path, "." and six letters, unlocked.
constexpr char kLockedEarlierMark[] = ".saving-";
constexpr char kUnlockedEarlierMark[] = ".";
constexpr std::size_t kLettersInName = 6;
constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool WriteAll(int fd, const char* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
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

// Tells a start that the file is being written. A start that found it
// unlocked removes it under a lock of its own, which this one waits for not:
// a file taken, or gone by the time the lock is ours, is given up.
bool LockAsWritten(int fd)
{
    // A file system without locks leaves the file unlocked, and a start never removes it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
    struct stat info {};
    return ::fstat(fd, &info) == 0 && info.st_nlink > 0;
}

// A new file of its own beside the path, locked, created with the mode the
// umask leaves of rw-rw-rw- (mkstemp's would be rw------- whatever the
// umask); -1, with errno, when none could be made.
int CreateFileBeside(const std::string& path, std::string& temp)
{
    constexpr int kAttempts = 100;
    std::random_device random;
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        temp = path + kNewFileMark;
        for (std::size_t n = 0; n < kLettersInName; ++n)
            temp += kLetters[letter(random)];
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return -1;
        if (fd >= 0 && LockAsWritten(fd))
            return fd;
        if (fd >= 0)
            ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// A file that is replaced keeps its mode.
void KeepMode(int fd, const std::string& path)
{
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
}

// Hands the producer a sink on the open file and flushes it to the disk,
// leaving it open. False when a step failed or the producer gave up, with
// errno the reason of the failed step (0 when the producer gave up). When the
// producer throws, the file is closed and removed.
bool WriteToDisk(int fd, const std::string& path, const std::function<bool(const FileSink&)>& produce,
                 FileIdentity* written)
{
    EarlyWriteBack writeBack(fd);
    int error = 0;
    const FileSink::Write write = [fd, &writeBack, &error](const void* bytes, std::size_t count) {
        if (!WriteAll(fd, static_cast<const char*>(bytes), count)) {
            error = errno;
            return false;
        }
        writeBack.Written(count);
        return true;
    };
    const FileSink sink(write, fd, [&writeBack](std::size_t count) { writeBack.Written(count); });
    bool produced = false;
    try {
        produced = produce(sink);
    } catch (...) {
        // No half-written file is left beside the user's.
        ::unlink(path.c_str());
        ::close(fd);
        throw;
    }
    const bool flushed = produced && ::fsync(fd) == 0 && (written == nullptr || IdentityOf(fd, *written));
    if (produced && !flushed)
        error = errno;
    errno = error;
    return flushed;
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool IsNewFileName(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + kLettersInName || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(), [](char c) {
        return c != '\0' && std::strchr(kLetters, c) != nullptr;
    });
}

// The earliest version's saves wrote their new file as the path, a dot and
// six random letters and digits. A word or a number there ("backup",
// "Backup", "BACKUP", "240102") is a copy the user named.
bool IsUnlockedEarlierName(const std::string& name, const std::string& prefix)
{
    if (!IsNewFileName(name, prefix))
        return false;
    const auto lower = [](char c) { return c >= 'a' && c <= 'z'; };
    const auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    const auto first = name.begin() + static_cast<std::ptrdiff_t>(prefix.size());
    const bool word = (lower(*first) || upper(*first)) && std::all_of(first + 1, name.end(), lower);
    return !word && !std::all_of(first, name.end(), upper) && !std::all_of(first, name.end(), digit);
}

bool IsOlder(struct stat const& file, struct timespec const& than)
{
    return file.st_mtim.tv_sec != than.tv_sec ? file.st_mtim.tv_sec < than.tv_sec
                                              : file.st_mtim.tv_nsec < than.tv_nsec;
}

// kNone: no leftover, as a save is writing it or it has gone.
enum class Leftover { kRemoved, kKept, kNone };

// Only a file of this user that nobody holds locked (and, where given, that
// is older than that time) and that is proven cut short, removed under a lock
// of this call's own and only while the name still leads to it.
Leftover RemoveIfAbandoned(int folder, const char* name, const CutShort& cutShort,
                           struct timespec const* olderThan = nullptr)
{
    const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? Leftover::kNone : Leftover::kKept;
    struct stat opened {};
    struct stat named {};
    Leftover leftover = Leftover::kKept;
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid()
        && (olderThan == nullptr || IsOlder(opened, *olderThan))) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            leftover = errno == EWOULDBLOCK ? Leftover::kNone : Leftover::kKept;
        else if (cutShort(fd) && ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0
                 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino
                 && ::unlinkat(folder, name, 0) == 0)
            leftover = Leftover::kRemoved;
    }
    ::close(fd);
    return leftover;
}

} // namespace

bool FileIdentity::operator==(const FileIdentity& other) const
{
    return device == other.device && inode == other.inode && size == other.size
        && modifiedSeconds == other.modifiedSeconds && modifiedNanoseconds == other.modifiedNanoseconds;
}

bool IdentityOf(int fd, FileIdentity& identity)
{
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        return false;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::uint64_t>(info.st_size);
    identity.modifiedSeconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
    identity.modifiedNanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return true;
}

bool FileSink::CopyRange(int from, std::uint64_t offset, std::uint64_t count, bool& sourceFailed) const
{
    constexpr std::uint64_t kMostPerCall = 8 << 20;
    sourceFailed = false;
#ifdef __linux__
    while (mFd >= 0 && count > 0) {
        loff_t at = static_cast<loff_t>(offset);
        const ssize_t n = ::copy_file_range(from, &at, mFd, nullptr, std::min(count, kMostPerCall), 0);
        // What the system cannot copy, or an error, goes by hand, which tells the failing side.
        if (n <= 0)
            break;
        offset += static_cast<std::uint64_t>(n);
        count -= static_cast<std::uint64_t>(n);
        if (mCopied)
            mCopied(static_cast<std::size_t>(n));
    }
#endif
    return count == 0 || CopyByHand(from, offset, count, sourceFailed);
}

bool FileSink::CopyByHand(int from, std::uint64_t offset, std::uint64_t count, bool& sourceFailed) const
{
    constexpr std::uint64_t kPiece = 1 << 20;
    std::vector<char> buffer(static_cast<std::size_t>(std::min(count, kPiece)));
    while (count > 0) {
        const ssize_t n = ::pread(from,
                                  buffer.data(),
                                  static_cast<std::size_t>(std::min(count, kPiece)),
                                  static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The file ends before the range does.
            if (n == 0)
                errno = EIO;
            sourceFailed = true;
            return false;
        }
        if (!mWrite(buffer.data(), static_cast<std::size_t>(n)))
            return false;
        offset += static_cast<std::uint64_t>(n);
        count -= static_cast<std::uint64_t>(n);
    }
    return true;
}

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

// The new file is renamed, or removed, while its lock still says it is being written.
bool ReplaceFile(const std::string& linkOrPath, const std::function<bool(const FileSink&)>& produce,
                 FileIdentity* written)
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
    if (WriteToDisk(fd, temp, produce, written) && std::rename(temp.c_str(), path.c_str()) == 0) {
        ::close(fd);
        return true;
    }
    const int error = errno;
    ::unlink(temp.c_str());
    ::close(fd);
    errno = error;
    return false;
}

LeftBeside RemoveAbandonedReplacements(const std::string& linkOrPath, const CutShort& cutShort)
{
    LeftBeside left;
    std::string path;
    if (!ResolveFileLinks(linkOrPath, path))
        return left;
    const std::string folder = FolderOf(path);
    const std::string name = path.substr(folder.size());
    // The earliest version's new file is over once the file has been saved since.
    struct stat file {};
    const bool saved = ::stat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode);
    DIR* listing = ::opendir(folder.empty() ? "." : folder.c_str());
    if (listing == nullptr)
        return left;
    while (const dirent* entry = ::readdir(listing)) {
        const char* const candidate = entry->d_name;
        Leftover leftover = Leftover::kNone;
        if (IsNewFileName(candidate, name + kNewFileMark)
            || IsNewFileName(candidate, name + kLockedEarlierMark))
            leftover = RemoveIfAbandoned(::dirfd(listing), candidate, cutShort);
        else if (IsUnlockedEarlierName(candidate, name + kUnlockedEarlierMark))
            leftover = saved ? RemoveIfAbandoned(::dirfd(listing), candidate, cutShort, &file.st_mtim)
                             : Leftover::kKept;
        left.removed += leftover == Leftover::kRemoved ? 1 : 0;
        if (leftover == Leftover::kKept)
            left.kept.push_back(folder + candidate);
    }
    ::closedir(listing);
    std::sort(left.kept.begin(), left.kept.end());
    return left;
}

bool WriteNewFile(const std::string& path, unsigned mode, const std::function<bool(const FileSink&)>& produce)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    // Exactly the mode asked for, whatever the umask.
    ::fchmod(fd, mode);
    const bool written = WriteToDisk(fd, path, produce, nullptr);
    int error = errno;
    const bool closed = ::close(fd) == 0;
    if (written && !closed)
        error = errno;
    if (written && closed)
        return true;
    ::unlink(path.c_str());
    errno = error;
    return false;
}

} // namespace sys
