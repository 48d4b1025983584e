#include "TraceSys/TraceConfig.h"

#include "TraceSys/TraceGroups.h"
#include "sys/ReplaceFile.h"
#include "util/IniParser.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <sstream>

namespace cj::tracesys {

namespace {

const char kSection[] = "tracegroups";
// The program's names are a few short elements. Every ancestor of a name is
// created with its full name, so a long or deep one from the file would cost
// the square of its length, in memory and in the file written back.
constexpr std::size_t kMaxNameLength = 256;
constexpr std::ptrdiff_t kMaxNameDepth = 16;

bool UsableName(const std::string& name)
{
    return name.size() <= kMaxNameLength && std::count(name.begin(), name.end(), '.') < kMaxNameDepth;
}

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

} // namespace

std::size_t ReadTraceConfig(const std::string& path, TraceGroups& groups)
{
    utl::parse::IniOptions options;
    if (!ParseFile(path, options)) {
        groups.UpdateEnabledCache();
        return 0;
    }
    const utl::parse::IniSection* section = options.GetSection(kSection);
    if (section == nullptr)
        return 0;
    std::size_t ignored = 0;
    for (const auto& [name, value] : section->mValues) {
        if (!UsableName(name)) {
            ++ignored;
            continue;
        }
        bool* enabled = nullptr;
        const std::uint32_t groupId = groups.ResolveGroup(name.c_str(), &enabled, false);
        groups.EnableGroup(groupId, value == "true");
    }
    groups.UpdateEnabledCache();
    return ignored;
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
    return sys::ReplaceFile(path, text.str());
}

} // namespace cj::tracesys
