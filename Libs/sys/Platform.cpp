/*
 * Answers the platform questions of where the user's data folder lies, which executable is
 * running, where a symbolic link points and what a monotonic clock reads. The data folder comes
 * from XDG_DATA_HOME or from a home folder found through HOME or the user database, and it is
 * created on the way. The executable's path is read through ReadLink on /proc/self/exe.
 */
#include "sys/Platform.h"

#include <boost/filesystem/operations.hpp>

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Only an absolute HOME is taken; when neither it nor the user database gives one, the root folder
// is returned.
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
    // An empty path becomes "/", so "" reads as the root folder.
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

} // namespace

std::string GetApplicationSupportDir()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // With no XDG_DATA_HOME and HOME=/home/u this gives /home/u/.local/share, which then gains its
    // trailing slash.
    std::string dir =
        (xdg != nullptr && xdg[0] == '/') ? std::string(xdg) : WithTrailingSlash(HomeDir()) + ".local/share";
    dir = WithTrailingSlash(dir);
    // A failed creation only sets ec; the path is returned either way.
    boost::system::error_code ec;
    boost::filesystem::create_directories(dir, ec);
    return dir;
}

int GetExecutablePath(char* buf, std::uint32_t* bufsize)
{
    const std::string path = sys::platform::ReadLink("/proc/self/exe");
    if (path.empty()) {
        *bufsize = 0;
        return -1;
    }
    // The count includes the terminating NUL: a 20-character path needs 21 bytes, so a bufsize of
    // 20 gets -1 with *bufsize set to 21.
    const auto needed = static_cast<std::uint32_t>(path.size()) + 1;
    if (buf == nullptr || needed > *bufsize) {
        *bufsize = needed;
        return -1;
    }
    std::memcpy(buf, path.c_str(), needed);
    return 0;
}

namespace sys::platform {

std::string ReadLink(const std::string& path)
{
    // readlink does not tell the link's length, so grow until the whole text fits.
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
        if (length < 0)
            return std::string();
        // readlink writes no NUL, and a length equal to the buffer may mean the text was cut, so
        // only a strictly shorter result is taken as whole.
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

Timebase GetTimebase()
{
    return {1, 1}; // AbsoluteTime already counts nanoseconds
}

std::uint64_t AbsoluteTime()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Whole seconds are scaled to nanoseconds and the nanosecond part is added, which is why the
    // timebase is 1/1.
    return static_cast<std::uint64_t>(now.tv_sec) * 1000000000u + static_cast<std::uint64_t>(now.tv_nsec);
}

} // namespace sys::platform
