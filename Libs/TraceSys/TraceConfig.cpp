#include "TraceSys/TraceConfig.h"

#include "TraceSys/TraceGroups.h"
#include "sys/ReplaceFile.h"
#include "util/IniParser.h"

#include <fstream>
#include <sstream>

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
    return sys::ReplaceFile(path, text.str());
}

} // namespace cj::tracesys
