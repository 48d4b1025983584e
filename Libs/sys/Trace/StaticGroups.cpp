#include "sys/Trace/StaticGroups.h"

#include <cstddef>
#include <new>

namespace sys::trace {

namespace {

constexpr std::size_t kGroupCount = 8;
alignas(Group) unsigned char gStorage[kGroupCount][sizeof(Group)];
bool gBuilt = false;

} // namespace

// Bound to their storage at compile time, so they are valid before any initialiser runs.
Group& groups::global = reinterpret_cast<Group&>(gStorage[0]);
Group& groups::sys = reinterpret_cast<Group&>(gStorage[1]);
Group& groups::util = reinterpret_cast<Group&>(gStorage[2]);
Group& groups::caf = reinterpret_cast<Group&>(gStorage[3]);
Group& groups::netlib = reinterpret_cast<Group&>(gStorage[4]);
Group& groups::module = reinterpret_cast<Group&>(gStorage[5]);
Group& groups::app = reinterpret_cast<Group&>(gStorage[6]);
Group& groups::bootlog = reinterpret_cast<Group&>(gStorage[7]);

// Static initialisation runs on one thread, so a plain flag suffices.
detail::StaticGroupsInit::StaticGroupsInit()
{
    if (gBuilt)
        return;
    gBuilt = true;
    const char* const kNames[kGroupCount] = {"Global", "syslib", "utillib", "caflib",
                                             "netlib", "module", "app",     "bootlog"};
    for (std::size_t i = 0; i < kGroupCount; ++i)
        new (gStorage[i]) Group(kNames[i], true);
}

} // namespace sys::trace
