#include "sys/Platform.h"

#include <boost/filesystem/operations.hpp>

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::string HomeDir()
{
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return home;
    // No usable $HOME (a service or a stripped environment): ask the user database.
    std::vector<char> buf(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buf.data(), buf.size(), &found) == 0 && found != nullptr
        && found->pw_dir != nullptr && found->pw_dir[0] == '/')
        return found->pw_dir;
    return "/";
}

std::string WithTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

std::string GetApplicationSupportDir()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string dir =
        (xdg != nullptr && xdg[0] == '/') ? std::string(xdg) : WithTrailingSlash(HomeDir()) + ".local/share";
    dir = WithTrailingSlash(dir);
    boost::system::error_code ec;
    boost::filesystem::create_directories(dir, ec);
    return dir;
}

int GetExecutablePath(char* buf, std::uint32_t* bufsize)
{
    // readlink does not tell the link's length, so grow until the whole path fits.
    std::vector<char> path(1024);
    ssize_t len = 0;
    for (;;) {
        len = readlink("/proc/self/exe", path.data(), path.size());
        if (len < 0) {
            *bufsize = 0;
            return -1;
        }
        if (static_cast<size_t>(len) < path.size())
            break;
        path.resize(path.size() * 2);
    }
    const auto needed = static_cast<std::uint32_t>(len) + 1;
    if (buf == nullptr || needed > *bufsize) {
        *bufsize = needed;
        return -1;
    }
    std::memcpy(buf, path.data(), static_cast<size_t>(len));
    buf[len] = '\0';
    return 0;
}

namespace sys::platform {

Timebase GetTimebase()
{
    return {1, 1}; // AbsoluteTime already counts nanoseconds
}

std::uint64_t AbsoluteTime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace sys::platform
