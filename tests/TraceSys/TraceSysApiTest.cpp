// The C interface in this process, which never sets the trace system up: nothing
// is written to disk here.

#include "TraceSys/TraceSysAPI.h"
#include "tests/TraceSys/RecordingSink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// All 32 bits set; these tests use it as an id that names no group, and the interface hands it
// back when a relative group can't be made.
constexpr unsigned int kNoGroupId = 0xFFFFFFFFu;
}

TEST(TraceSysApiTest, ResolvesAndNamesGroups)
{
    bool* flag = nullptr;
    const unsigned int parent = TraceSysResolveGroup("api.parent", 1, &flag);
    ASSERT_NE(flag, nullptr);
    // The relative name joins the parent's name and the child with a dot, giving
    // "api.parent.child"; resolving that full name again, even with default 0, returns the same
    // id.
    const unsigned int child = TraceSysResolveRelativeGroup(parent, "child", 1, &flag);
    const char* name = nullptr;
    EXPECT_STREQ(TraceSysResolveGroupName(child, &name), "api.parent.child");
    EXPECT_STREQ(name, "api.parent.child");
    EXPECT_EQ(TraceSysResolveGroup("api.parent.child", 0, &flag), child);
}

TEST(TraceSysApiTest, IdsThatAreNotGroupsAreHarmless)
{
    const char* name = nullptr;
    EXPECT_STREQ(TraceSysResolveGroupName(kNoGroupId, &name), "GroupError");
    EXPECT_EQ(TraceSysEnableGroup(kNoGroupId, 1), 0);

    bool* flag = nullptr;
    // Even on failure the flag pointer is set, to a flag reading false, so a caller may
    // dereference it unchecked.
    EXPECT_EQ(TraceSysResolveRelativeGroup(kNoGroupId, "child", 1, &flag), kNoGroupId);
    ASSERT_NE(flag, nullptr);
    EXPECT_FALSE(*flag);

    unsigned int filter = 0;
    EXPECT_EQ(TraceSysCreateTraceFilter(&filter), 1);
    EXPECT_EQ(TraceSysAddFilterGroup(filter, kNoGroupId), 0);
}

TEST(TraceSysApiTest, HandsOutHandlesFromOne)
{
    // Filter and sink handles both start at 1, even for a function output given no callback.
    unsigned int first = 0;
    unsigned int second = 0;
    TraceSysCreateAllPassFilter(&first);
    TraceSysCreateFunctionOutput(nullptr, &second);
    EXPECT_GE(first, 1u);
    EXPECT_GE(second, 1u);
    EXPECT_EQ(TraceSysAddRoute(first, second), 0);
}

TEST(TraceSysApiTest, MessagesBeforeSetUpReachNoSink)
{
    // received is a reference read after the traces, so it would show any message delivered by
    // then; before set-up neither a resolved group nor an unknown id reaches it.
    const std::vector<std::string>& received = tracetest::RecordEveryMessage();
    bool* flag = nullptr;
    TraceSysTrace(TraceSysResolveGroup("api.early", 1, &flag), 3, "early");
    TraceSysTrace(kNoGroupId, 3, "nowhere");
    EXPECT_EQ(received, std::vector<std::string>{});
}

TEST(TraceSysApiTest, TraceTickCountsUp)
{
    const unsigned int before = TraceSysGetTraceTick();
    EXPECT_GE(TraceSysGetTraceTick(), before);
}

TEST(TraceSysApiDeathTest, UnknownHandlesAssert)
{
    // A handle past the table's count fails the bounds assert; 200 lies within the count but names
    // an empty slot, so it fails the null check instead.
    EXPECT_DEATH(TraceSysAddRoute(100000, 1), "Assertion failed: h < mArray.Count\\(\\)");
    EXPECT_DEATH(TraceSysAddRoute(200, 1), "Assertion failed: mArray\\[h\\] != nullptr");
}
