// The front end in this process, which never starts the trace system: messages
// are dropped and nothing is written to disk.

#include "sys/Trace/Trace.h"

#include "TraceSys/TraceSysAPI.h"
#include "tests/TraceSys/RecordingSink.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

using sys::trace::Group;

namespace {

// Reads the name the trace system stored for the id, so tests compare against the system rather
// than what the Group was given.
std::string NameOf(std::uint32_t groupId)
{
    const char* name = nullptr;
    return TraceSysResolveGroupName(groupId, &name);
}

// The id the next new group will get.
std::uint32_t NextId()
{
    // A new name per call makes the system hand out a fresh id instead of an existing one; that id
    // plus one is the next free id.
    static int probes = 0;
    bool* flag = nullptr;
    return TraceSysResolveGroup(("probe" + std::to_string(probes++)).c_str(), 1, &flag) + 1;
}

} // namespace

TEST(GroupTest, NamedGroupResolvesAtOnce)
{
    // Getting next+3 rather than next+1 means the group took two ids while being built, so it
    // resolved before any call on it.
    const std::uint32_t next = NextId();
    Group group("front.named", false);
    EXPECT_EQ(NextId(), next + 3);
    EXPECT_EQ(NameOf(group.GetGroupId()), "front.named");
    EXPECT_EQ(Group(std::string("front.named")).GetGroupId(), group.GetGroupId());
}

TEST(GroupTest, GroupWithAParentResolvesAtFirstUse)
{
    Group parent("lazy");
    Group child(parent, "b");
    // Both groups exist before the probes, yet the probes are adjacent, so neither took an id
    // then; the child takes next+1 at its first GetGroupId.
    const std::uint32_t next = NextId();
    EXPECT_EQ(NextId(), next + 1);
    EXPECT_EQ(child.GetGroupId(), next + 1);
    EXPECT_EQ(NameOf(child.GetGroupId()), "lazy.b");
}

TEST(GroupTest, DefaultGroupFirstUseResolvesTheEmptyName)
{
    Group group;
    EXPECT_EQ(NameOf(group.GetGroupId()), "");
    bool* flag = nullptr;
    EXPECT_EQ(NameOf(TraceSysResolveGroup("Unmaned-Group", 1, &flag)), "Unmaned-Group");
}

TEST(GroupTest, SetGroupNameResolvesTheNewName)
{
    Group group("before.rename");
    group.SetGroupName("after.rename");
    EXPECT_EQ(NameOf(group.GetGroupId()), "after.rename");
}

TEST(GroupTest, NewGroupsAreEffectivelyEnabledUntilStart)
{
    // Before Start both report enabled, whatever switch they were built with.
    Group on("fresh.on", true);
    Group off("fresh.off", false);
    EXPECT_TRUE(on.IsEnabled());
    EXPECT_TRUE(off.IsEnabled());
}

// This process never starts the trace system: an all-pass sink hears nothing.
TEST(GroupTest, MessagesBeforeStartReachNoSink)
{
    const std::vector<std::string>& received = tracetest::RecordEveryMessage();
    Group group("pattern");
    ASSERT_TRUE(group.IsEnabled());
    // The group is locked like a mutex while its stream is filled; the text ends with a null
    // character before TraceMsg sends it.
    const std::lock_guard<Group> lock(group);
    group.GetStream() << "early" << '\0';
    group.TraceMsg(sys::trace::Info);
    group.TraceInstanceMsg(sys::trace::Warning, 7);
    sys::trace::printf("early too");
    EXPECT_EQ(received, std::vector<std::string>{});
}

TEST(GroupTest, RefusedGroupIsNeverEnabled)
{
    bool* flag = nullptr;
    // A parent id of all ones comes back unchanged, and the flag handed out for it reads false.
    const std::uint32_t refused = TraceSysResolveRelativeGroup(0xFFFFFFFFu, "x", 1, &flag);
    ASSERT_EQ(refused, 0xFFFFFFFFu);
    EXPECT_FALSE(*flag);
}

TEST(TraceStreamTest, StreamStopsAtTheEndOfItsBuffer)
{
    sys::trace::TraceStream stream;
    std::ostream& out = stream.GetStream();
    // 4096 characters fit and keep the stream good; one more fails it, yet a fresh GetStream call
    // gives a good stream.
    out << std::string(4096, 'x');
    EXPECT_TRUE(out.good());
    out << 'y';
    EXPECT_FALSE(out.good());
    EXPECT_TRUE(stream.GetStream().good());
}

TEST(ProcessRttiNameTest, DropsALeadingClassPrefix)
{
    struct Case {
        const char* name;
        const char* text;
        const char* want;
    };
    const Case kCases[] = {
        {"class prefix", "class lxe::FixtureClass", "lxe::FixtureClass"},
        {"struct kept", "struct tagRECT", "struct tagRECT"},
        {"prefix alone", "class ", ""},
        {"too short", "class", "class"},
        {"no blank", "classic", "classic"},
        {"empty", "", ""},
    };
    // Only "class" followed by a blank is cut; struct, a bare "class" and words starting with
    // class stay.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(sys::trace::ProcessRttiName(c.text), c.want);
    }
}

TEST(PrintfDeathTest, NullFormatAsserts)
{
    const char* format = nullptr;
    EXPECT_DEATH(sys::trace::printf(format), "Assertion failed: format != nullptr");
}
