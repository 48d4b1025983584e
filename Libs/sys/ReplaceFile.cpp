#include "sys/ReplaceFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace sys {

namespace {

bool WriteAll(int fd, const char* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd, bytes + done, count - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void CopyMode(int fd, const std::string& path)
{
    struct stat old {};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
}

} // namespace

bool ReplaceFile(const std::string& path, const std::function<bool(const FileSink&)>& produce)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    CopyMode(fd, path);
    const FileSink sink = [fd](const void* bytes, std::size_t count) {
        return WriteAll(fd, static_cast<const char*>(bytes), count);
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
    const bool closed = ::close(fd) == 0;
    if (written && closed && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

} // namespace sys
