#include "sys/Trace/StaticGroups.h"

#include <cstddef>
#include <new>

namespace sys::trace {

namespace {

constexpr std::size_t kGroupCount = 8;

// Storage built at compile time (constant initialisation), so the references
// below are valid before any initialiser runs; the group in it is constructed
// by StaticGroupsInit and never destroyed.
union GroupSlot {
    constexpr GroupSlot() : mNone() {}
    ~GroupSlot() {}
    char mNone;
    Group mGroup;
};

GroupSlot gSlots[kGroupCount];
bool gBuilt = false;

} // namespace

Group& groups::global = gSlots[0].mGroup;
Group& groups::sys = gSlots[1].mGroup;
Group& groups::util = gSlots[2].mGroup;
Group& groups::caf = gSlots[3].mGroup;
Group& groups::netlib = gSlots[4].mGroup;
Group& groups::module = gSlots[5].mGroup;
Group& groups::app = gSlots[6].mGroup;
Group& groups::bootlog = gSlots[7].mGroup;

// Static initialisation runs on one thread, so a plain flag suffices.
detail::StaticGroupsInit::StaticGroupsInit()
{
    if (gBuilt)
        return;
    gBuilt = true;
    const char* const kNames[kGroupCount] = {
        "Global", "syslib", "utillib", "caflib", "netlib", "module", "app", "bootlog"};
    for (std::size_t i = 0; i < kGroupCount; ++i)
        new (&gSlots[i].mGroup) Group(kNames[i], true);
}

} // namespace sys::trace
