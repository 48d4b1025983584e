#include "TraceSys/TraceConfig.h"

#include "TraceSys/TraceGroups.h"
#include "util/IniParser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace cj::tracesys {

namespace {

const char kSection[] = "tracegroups";

// False leaves the document as unusable as a missing file.
bool ParseFile(const std::string& path, utl::parse::IniOptions& options)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    try {
        options.Parse(in);
    } catch (const utl::parse::XIniError&) {
        return false;
    }
    return true;
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Keeps the mode of the file being replaced; a new file gets rw-r--r--.
void CopyMode(int fd, const std::string& path)
{
    struct stat old {};
    ::fchmod(fd, ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
}

bool ReplaceFile(const std::string& path, const std::string& bytes)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    CopyMode(fd, path);
    const bool written = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed && std::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

} // namespace

void ReadTraceConfig(const std::string& path, TraceGroups& groups)
{
    utl::parse::IniOptions options;
    if (!ParseFile(path, options)) {
        groups.UpdateEnabledCache();
        return;
    }
    const utl::parse::IniSection* section = options.GetSection(kSection);
    if (section == nullptr)
        return;
    for (const auto& [name, value] : section->mValues) {
        bool* enabled = nullptr;
        const std::uint32_t groupId = groups.ResolveGroup(name.c_str(), &enabled, false);
        groups.EnableGroup(groupId, value == "true");
    }
    groups.UpdateEnabledCache();
}

bool WriteTraceConfig(const std::string& path, const TraceGroups& groups)
{
    utl::parse::IniOptions options;
    utl::parse::IniSection* section = options.AddSection(kSection);
    for (std::uint32_t id = 0; id < groups.GetNumberGroups(); ++id)
        section->mValues[groups.GetGroupNameByIndex(id)] =
            groups.IsGroupEnabledByIndex(id) ? "true" : "false";
    std::ostringstream text;
    options.Stream(text);
    return ReplaceFile(path, text.str());
}

} // namespace cj::tracesys
