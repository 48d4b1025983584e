/*
 * Keeps the trace settings in globals until Start packs them into one TraceSetup and hands it to
 * the trace system. Start reads the values as they stand at the time of its call.
 */
#include "sys/Trace/Startup.h"

#include "TraceSys/TraceSysAPI.h"

namespace sys::trace {

std::string gRootLogPath;
std::string gCompanyName;
std::string gAppName;
ClassId gAppGuid;
bool gHaveAppGuid = false;
bool gEnableAppLog = false;
bool gEnableBootLog = false;

void SetRootLogPath(const char* path)
{
    gRootLogPath = path;
}

void SetCompanyName(const char* name)
{
    gCompanyName = name;
}

void SetApplicationName(const char* name)
{
    gAppName = name;
}

void SetApplicationGuid(const ClassId& guid)
{
    gAppGuid = guid;
    gHaveAppGuid = true;
}

void EnableAppLog(bool enable)
{
    gEnableAppLog = enable;
}

void EnableBootLog(bool enable)
{
    gEnableBootLog = enable;
}

void Start()
{
    // An empty root path goes as null, and the GUID goes only once SetApplicationGuid has run; the
    // name strings go even when they are empty.
    const TraceSetup setup{gRootLogPath.empty() ? nullptr : gRootLogPath.c_str(),
                           gAppName.c_str(),
                           gCompanyName.c_str(),
                           gHaveAppGuid ? &gAppGuid.GetGuid() : nullptr,
                           gEnableAppLog,
                           gEnableBootLog};
    TraceSysSetup(&setup);
}

} // namespace sys::trace
