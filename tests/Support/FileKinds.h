#pragma once

// What a test puts where a file is expected, and the umask a test runs under.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

namespace ks::test {

// A socket bound at the path and closed again: the path stays, and opening it
// fails (ENXIO). False when the path is too long for a socket address.
inline bool MakeSocketFile(std::string const& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

// The process's umask for the scope; it is the whole process's, so no other
// thread of the test may make files meanwhile.
class UmaskScope {
public:
    explicit UmaskScope(mode_t mask) : mOld(::umask(mask)) {}
    ~UmaskScope() { ::umask(mOld); }
    UmaskScope(UmaskScope const&) = delete;
    UmaskScope& operator=(UmaskScope const&) = delete;

private:
    mode_t mOld;
};

// The permission bits of what is at the path, not following a link; -1 when there is nothing.
inline int ModeOf(std::string const& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

} // namespace ks::test
