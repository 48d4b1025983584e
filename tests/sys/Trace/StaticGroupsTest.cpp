/*
 * Checks that the predefined trace groups work when used before main from another unit's static
 * initialiser, and that they carry fixed names and ids in order. EarlyUser reads the app group's
 * name and enabled state and sends one message while this unit initialises. The tests then compare
 * what it saw.
 */
#include "sys/Trace/StaticGroups.h"

#include "TraceSys/TraceSysAPI.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace {

std::string NameOf(const sys::trace::Group& group)
{
    const char* name = nullptr;
    return TraceSysResolveGroupName(group.GetGroupId(), &name);
}

// Uses a static group from this unit's static initialisation, which may run
// before the unit that defines the groups.
struct EarlyUser {
    EarlyUser()
    {
        mName = NameOf(sys::trace::groups::app);
        mEnabled = sys::trace::groups::app.IsEnabled();
        const std::lock_guard<sys::trace::Group> lock(sys::trace::groups::app);
        sys::trace::groups::app.GetStream() << "before main" << '\0';
        sys::trace::groups::app.TraceMsg(sys::trace::Info);
    }
    std::string mName;
    bool mEnabled = false;
};

// Its constructor runs during static initialisation, whose order against the unit defining the
// groups is not fixed.
const EarlyUser gEarlyUser;

} // namespace

TEST(StaticGroupsTest, UsableFromStaticInitialisers)
{
    EXPECT_EQ(gEarlyUser.mName, "app");
    EXPECT_TRUE(gEarlyUser.mEnabled);
}

TEST(StaticGroupsTest, NamesAndIdsInOrder)
{
    namespace g = sys::trace::groups;
    const sys::trace::Group* const kGroups[] = {
        &g::global, &g::sys, &g::util, &g::caf, &g::netlib, &g::module, &g::app, &g::bootlog};
    const char* const kNames[] = {
        "Global", "syslib", "utillib", "caflib", "netlib", "module", "app", "bootlog"};
    // The ids are the array positions, 0 for Global through 7 for bootlog.
    for (std::size_t i = 0; i < std::size(kGroups); ++i) {
        SCOPED_TRACE(kNames[i]);
        EXPECT_EQ(NameOf(*kGroups[i]), kNames[i]);
        EXPECT_EQ(kGroups[i]->GetGroupId(), i);
    }
}
