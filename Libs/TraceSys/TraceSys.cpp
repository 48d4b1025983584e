/*
 * Provides a process-wide trace system that owns the group tree, the filters and sinks, and two
 * log files. Setup must come first: until then Trace drops messages and the config is neither read
 * nor written. Trace builds one shared message, offers it to each registered filter, then to
 * AppLog and BootLog. Every public call takes the recursive lock, so calls made while it is held,
 * such as Setup calling Trace, work.
 */
#include "TraceSys/TraceSys.h"

#include "Base/Assert.h"
#include "MacWin/my_windows.h"
#include "TraceSys/TraceConfig.h"
#include "TraceSys/TraceSetup.h"
#include "sys/Dir.h"
#include "util/TimeDate.h"

#include <cstdlib>
#include <mutex>
#include <string>

namespace cj::tracesys {

namespace {

using Lock = std::lock_guard<sys::CriticalSection>;

constexpr std::uint32_t kWarningSeverity = 2;

template <class T>
T* Lookup(const utl::HandleLookup<unsigned int, T>& array, unsigned int h)
{
    // Handles must be in range and refer to a registered entry; anything else stops on the
    // assertion.
    KS_ASSERT_TEXT(h < array.Count(), "h < mArray.Count()");
    T* found = array[h];
    KS_ASSERT_TEXT(found != nullptr, "mArray[h] != nullptr");
    return found;
}

} // namespace

std::uint32_t TraceSys::gStartTick = ::GetTickCount();

TraceSys& TraceSys::Get()
{
    // Made on the heap and never deleted, so it stays usable when the atexit handler runs.
    static TraceSys* const sTraceSys = [] {
        auto* traceSys = new TraceSys;
        // Registered on the first Get, so trace.ini is written back when the program exits
        // normally.
        std::atexit([] { Get().WriteTraceConfig(); });
        return traceSys;
    }();
    return *sTraceSys;
}

TraceSys::TraceSys() : mRootLogPath(sys::Dir::GetAppDataPathA())
{
}

void TraceSys::Setup(const TraceSetup& setup)
{
    const Lock lock(mLock);
    mAppName = setup.appName;
    mCompanyName = setup.companyName;
    if (setup.rootLogPath != nullptr)
        mRootLogPath = setup.rootLogPath;
    if (setup.appGuid != nullptr)
        mAppGuid = *setup.appGuid;
    mEnableAppLog = setup.enableAppLog;
    mEnableBootLog = setup.enableBootLog;
    // Set before reading the config, because the config path is built from the names and Trace
    // drops messages until this is set.
    mSetupDone = true;
    const std::size_t ignored = ReadTraceConfig(TraceConfigPath(), mGroups);
    if (ignored != 0) {
        bool* enabled = nullptr;
        const std::string text =
            "trace.ini: " + std::to_string(ignored) + " group names too long or too deep ignored";
        // The warning goes to the "bootlog" group, created with its own bit on, so BootLog.txt
        // records it.
        Trace(mGroups.ResolveGroup("bootlog", &enabled, true), kWarningSeverity, text.c_str());
    }
}

void TraceSys::Trace(std::uint32_t groupId, std::uint32_t severity, const char* text)
{
    const Lock lock(mLock);
    if (!mSetupDone)
        return;
    // GetGroupName gives "GroupError" for an id that is not a group; a null text becomes empty.
    const TraceMessage message(new TraceMessageRep(mGroups.GetGroupName(groupId),
                                                   text != nullptr ? text : "",
                                                   groupId,
                                                   severity,
                                                   utl::TimeDate::GetCurrentLocalTimeDate()));
    // The loop starts at handle 1 and skips empty slots; each filter is asked first, then handed
    // the shared message.
    for (unsigned int h = 1; h < mFilters.Count(); ++h) {
        TraceFilter* filter = mFilters[h];
        if (filter != nullptr && filter->HandlesGroup(groupId))
            filter->HandleMessage(message);
    }
    WriteLogs(*message);
}

void TraceSys::WriteLogs(const TraceMessageRep& message)
{
    // Resolved at the first message written, creating "bootlog" with its own bit on if it does not
    // exist yet.
    if (!mBootlogResolved) {
        bool* enabled = nullptr;
        mBootlogGroupId = mGroups.ResolveGroup("bootlog", &enabled, true);
        mBootlogResolved = true;
    }
    const std::uint32_t groupId = message.mGroupId;
    // The validity check stops a refused bootlog id from matching a refused message, since both
    // are 0xFFFFFFFF.
    if (mEnableBootLog && mGroups.IsValidGroupId(groupId) && groupId == mBootlogGroupId)
        WriteLog(mBootLog, "BootLog", message);
    // This tests the group's own bit, not its effective flag, so a group that is on under a parent
    // that is off still reaches AppLog.
    if (mEnableAppLog && mGroups.IsGroupEnabled(groupId))
        WriteLog(mAppLog, "AppLog", message);
}

void TraceSys::WriteLog(LogFile& log, const char* name, const TraceMessageRep& message)
{
    // The log opens at its first message, for example <AppFolder>Logs/AppLog.txt, with the folder
    // created first.
    if (!log.OpenTried())
        log.Open(MakeLogFolder() + name + ".txt");
    log.Write(message);
}

// The arguments come in the order (name, enable, enabled), while TraceGroups takes (name, enabled,
// enable).
std::uint32_t TraceSys::ResolveGroup(const char* name, bool enable, bool** enabled)
{
    const Lock lock(mLock);
    return mGroups.ResolveGroup(name, enabled, enable);
}

// A parent that is not a group (one refused for want of room) gives a refused child.
std::uint32_t TraceSys::ResolveRelativeGroup(std::uint32_t parentGroupId, const char* name, bool enable,
                                             bool** enabled)
{
    const Lock lock(mLock);
    if (!mGroups.IsValidGroupId(parentGroupId)) {
        *enabled = mGroups.GetRefusedFlag();
        return kNoGroupId;
    }
    return mGroups.ResolveGroup(parentGroupId, name, enabled, enable);
}

void TraceSys::EnableGroup(std::uint32_t groupId, bool enable)
{
    const Lock lock(mLock);
    mGroups.EnableGroup(groupId, enable);
}

const char* TraceSys::GetGroupName(std::uint32_t groupId)
{
    const Lock lock(mLock);
    return mGroups.GetGroupName(groupId);
}

unsigned int TraceSys::AddFilter(TraceFilter* filter)
{
    const Lock lock(mLock);
    return mFilters.Insert(filter);
}

// Ids that are not groups are ignored: they would grow the filter's bits to any size.
void TraceSys::AddFilterGroup(unsigned int filter, std::uint32_t groupId)
{
    const Lock lock(mLock);
    TraceFilter* found = Lookup(mFilters, filter);
    if (mGroups.IsValidGroupId(groupId))
        found->EnableGroup(groupId, true);
}

unsigned int TraceSys::AddSink(TraceSink* sink)
{
    const Lock lock(mLock);
    return mSinks.Insert(sink);
}

unsigned int TraceSys::AddFileOutput(const char* name)
{
    const Lock lock(mLock);
    return mSinks.Insert(new FileLoggerOutput(MakeLogFolder() + name + ".txt"));
}

void TraceSys::AddRoute(unsigned int filter, unsigned int sink)
{
    const Lock lock(mLock);
    Lookup(mFilters, filter)->AddRoute(Lookup(mSinks, sink));
}

std::string TraceSys::AppFolder() const
{
    // Example: root "/data/", company "C" and app "A" give "/data/C/A/".
    return mRootLogPath + mCompanyName + "/" + mAppName + "/";
}

std::string TraceSys::TraceConfigPath() const
{
    return AppFolder() + "trace.ini";
}

std::string TraceSys::MakeLogFolder() const
{
    const std::string folder = AppFolder() + "Logs" + "/";
    // The folder is created on every call, so each log and file sink path is ready for opening.
    sys::Dir::MakePath(folder);
    return folder;
}

// Only after set-up: before it the folder names are empty and the file would land
// in the data root itself.
void TraceSys::WriteTraceConfig()
{
    const Lock lock(mLock);
    if (!mSetupDone)
        return;
    // The application folder is created first so that the file can be written on a first run.
    sys::Dir::MakePath(AppFolder());
    cj::tracesys::WriteTraceConfig(TraceConfigPath(), mGroups);
}

} // namespace cj::tracesys
