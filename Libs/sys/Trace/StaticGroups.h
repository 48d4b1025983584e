#pragma once

// The static trace groups of the foundation libraries, each enabled by default.
// They are usable from any static initialiser of a unit that includes this
// header: its initialiser object below runs first and builds the groups once.
// They are never destroyed, so destructors of other statics may trace too.

#include "sys/Trace/Group.h"

namespace sys::trace::groups {

extern Group& global; // "Global"
extern Group& sys; // "syslib"
extern Group& util; // "utillib"
extern Group& caf; // "caflib"
extern Group& netlib; // "netlib"
extern Group& module; // "module"
extern Group& app; // "app"
extern Group& bootlog; // "bootlog"

} // namespace sys::trace::groups

namespace sys::trace::detail {

class StaticGroupsInit {
public:
    StaticGroupsInit();
};

static const StaticGroupsInit sStaticGroupsInit;

} // namespace sys::trace::detail
