#pragma once

// cj::tracesys::TraceSys: the process-wide trace system behind the TraceSys C
// functions. Owns the group tree, reads trace.ini at set-up and writes it back at
// exit, writes each message to AppLog.txt and, for "bootlog", BootLog.txt, and
// routes messages through optional filters and sinks.
// The one instance is never destroyed: statics of any unit may still trace while
// the process exits. trace.ini is rewritten by an exit handler instead.

#include "TraceSys/CriticalSection.h"
#include "TraceSys/LogFile.h"
#include "TraceSys/TraceFilter.h"
#include "TraceSys/TraceGroups.h"
#include "TraceSys/TraceSink.h"
#include "sys/ClassId.h"
#include "util/HandleLookup.h"

#include <cstdint>
#include <string>

struct TraceSetup;

namespace cj::tracesys {

class TraceSys {
public:
    static TraceSys& Get();

    TraceSys();
    TraceSys(const TraceSys&) = delete;
    TraceSys& operator=(const TraceSys&) = delete;

    void Setup(const TraceSetup& setup);
    void Trace(std::uint32_t groupId, std::uint32_t severity, const char* text);

    std::uint32_t ResolveGroup(const char* name, bool enable, bool** enabled);
    std::uint32_t ResolveRelativeGroup(std::uint32_t parentGroupId, const char* name, bool enable,
                                       bool** enabled);
    void EnableGroup(std::uint32_t groupId, bool enable);
    const char* GetGroupName(std::uint32_t groupId);

    unsigned int AddFilter(TraceFilter* filter);
    void AddFilterGroup(unsigned int filter, std::uint32_t groupId);
    unsigned int AddSink(TraceSink* sink);
    // A sink writing to "<log folder><name>.txt", emptied now.
    unsigned int AddFileOutput(const char* name);
    void AddRoute(unsigned int filter, unsigned int sink);

    // Rewrites trace.ini, when set-up was done.
    void WriteTraceConfig();

    static std::uint32_t gStartTick;

private:
    std::string AppFolder() const;
    std::string TraceConfigPath() const;
    // The log folder, created with its parents; ends in '/'.
    std::string MakeLogFolder() const;
    void WriteLogs(const TraceMessageRep& message);
    void WriteLog(LogFile& log, const char* name, const TraceMessageRep& message);

    utl::HandleLookup<unsigned int, TraceFilter> mFilters;
    utl::HandleLookup<unsigned int, TraceSink> mSinks;
    sys::CriticalSection mLock;
    TraceGroups mGroups;
    std::string mRootLogPath;
    std::string mAppName;
    std::string mCompanyName;
    sys::ClassId mAppGuid;
    bool mSetupDone = false;
    bool mEnableAppLog = false;
    bool mEnableBootLog = false;
    LogFile mBootLog;
    LogFile mAppLog;
    bool mBootlogResolved = false;
    std::uint32_t mBootlogGroupId = 0;
};

} // namespace cj::tracesys
