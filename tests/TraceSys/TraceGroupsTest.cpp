/*
 * Tests TraceGroups: how dotted names create groups with their missing ancestors, how ids and
 * names map to each other, how unknown ids are handled, how cached effective flags follow their
 * ancestors, and the limit on the group count. The fixture's Resolve helper passes a scratch flag
 * pointer when a test does not need it.
 */
#include "TraceSys/TraceGroups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cj::tracesys::TraceGroups;

namespace {

constexpr std::uint32_t kNoGroup = 0xFFFFFFFFu;

class TraceGroupsTest : public ::testing::Test {
protected:
    std::uint32_t Resolve(const char* name, bool enable, bool** flag = nullptr)
    {
        bool* ignored = nullptr;
        return mGroups.ResolveGroup(name, flag ? flag : &ignored, enable);
    }

    TraceGroups mGroups;
};

} // namespace

TEST_F(TraceGroupsTest, CreatesMissingAncestorsSwitchedOff)
{
    // Ancestors are created before the group itself, so parents get lower ids: "ks" 0, "ks.fixlib"
    // 1, "ks.fixlib.cloud" 2. Only the named group takes the requested bit; the ancestors start
    // off.
    EXPECT_EQ(Resolve("ks.fixlib.cloud", true), 2u);
    EXPECT_EQ(mGroups.GetNumberGroups(), 3u);
    EXPECT_STREQ(mGroups.GetGroupName(0), "ks");
    EXPECT_STREQ(mGroups.GetGroupName(1), "ks.fixlib");
    EXPECT_STREQ(mGroups.GetGroupName(2), "ks.fixlib.cloud");
    EXPECT_FALSE(mGroups.IsGroupEnabled(0));
    EXPECT_FALSE(mGroups.IsGroupEnabled(1));
    EXPECT_TRUE(mGroups.IsGroupEnabled(2));

    EXPECT_EQ(Resolve("ks", true), 0u);
    EXPECT_FALSE(mGroups.IsGroupEnabled(0));
}

TEST_F(TraceGroupsTest, ExistingGroupKeepsItsOwnBit)
{
    const std::uint32_t on = Resolve("on", true);
    const std::uint32_t off = Resolve("off", false);
    // Resolving an existing group returns its id and ignores the new enable bit.
    EXPECT_EQ(Resolve("on", false), on);
    EXPECT_EQ(Resolve("off", true), off);
    EXPECT_TRUE(mGroups.IsGroupEnabled(on));
    EXPECT_FALSE(mGroups.IsGroupEnabled(off));
}

TEST_F(TraceGroupsTest, RelativeResolutionJoinsWithADot)
{
    const std::uint32_t parent = Resolve("a", true);
    bool* flag = nullptr;
    const std::uint32_t child = mGroups.ResolveGroup(parent, "b", &flag, true);
    EXPECT_STREQ(mGroups.GetGroupName(child), "a.b");
    EXPECT_EQ(Resolve("a.b", false), child);
    EXPECT_NE(flag, nullptr);
}

TEST_F(TraceGroupsTest, DoubleDotMakesAnEmptyElement)
{
    // "a..b" creates "a", "a." with an empty last element, then "a..b" as that group's child, with
    // ids 0, 1 and 2.
    EXPECT_EQ(Resolve("a..b", true), 2u);
    EXPECT_STREQ(mGroups.GetGroupName(1), "a.");
    EXPECT_EQ(mGroups.GetChildTraceGroups(1), std::vector<std::uint32_t>{2});
}

TEST_F(TraceGroupsTest, ChildrenListedInCreationOrder)
{
    Resolve("z", true);
    Resolve("a.y", true);
    Resolve("a.b", true);
    Resolve("m", true);
    // Ids go z 0, a 1, a.y 2, a.b 3, m 4, so the top level is 0, 1, 4, and a's children are in
    // creation order rather than name order.
    EXPECT_EQ(mGroups.GetTopLevelTraceGroups(), (std::vector<std::uint32_t>{0, 1, 4}));
    EXPECT_EQ(mGroups.GetChildTraceGroups(1), (std::vector<std::uint32_t>{2, 3}));
    EXPECT_TRUE(mGroups.GetChildTraceGroups(0).empty());
}

TEST_F(TraceGroupsTest, UnknownIdsAreHarmless)
{
    Resolve("a", true);
    // With only id 0 present, out-of-range ids give the name "GroupError" and read as disabled.
    // Enabling them adds no group.
    EXPECT_STREQ(mGroups.GetGroupName(1), "GroupError");
    EXPECT_STREQ(mGroups.GetGroupName(kNoGroup), "GroupError");
    EXPECT_EQ(mGroups.GetGroupNameByIndex(7), "GroupError");
    EXPECT_FALSE(mGroups.IsGroupEnabled(1));
    EXPECT_FALSE(mGroups.IsGroupEnabledByIndex(kNoGroup));
    mGroups.EnableGroup(1, true);
    mGroups.EnableGroup(kNoGroup, true);
    EXPECT_EQ(mGroups.GetNumberGroups(), 1u);
}

TEST_F(TraceGroupsTest, EffectiveFlagsChangeOnlyOnUpdate)
{
    bool* parent = nullptr;
    bool* child = nullptr;
    Resolve("a.b", true, &child);
    Resolve("a", false, &parent);
    // Before any update, both flags read true even though "a" is off. They change only when
    // UpdateEnabledCache runs, and enabling group 0 leaves the child's flag unchanged until the
    // next update.
    EXPECT_TRUE(*child);
    EXPECT_TRUE(*parent);

    mGroups.UpdateEnabledCache();
    EXPECT_FALSE(*parent);
    EXPECT_FALSE(*child);

    mGroups.EnableGroup(0, true);
    EXPECT_FALSE(*child);
    mGroups.UpdateEnabledCache();
    EXPECT_TRUE(*parent);
    EXPECT_TRUE(*child);
}

TEST_F(TraceGroupsTest, EffectiveFlagNeedsEveryAncestor)
{
    bool* leaf = nullptr;
    Resolve("a.b.c.d", true, &leaf);
    // "a.b.c.d" takes ids 0 to 3, and 3 is already on. The leaf's flag is true only while ids 0, 1
    // and 2 are all on; turning off id 1 clears it at the next update.
    for (std::uint32_t id = 0; id < 3; ++id)
        mGroups.EnableGroup(id, true);
    mGroups.UpdateEnabledCache();
    EXPECT_TRUE(*leaf);
    mGroups.EnableGroup(1, false);
    mGroups.UpdateEnabledCache();
    EXPECT_FALSE(*leaf);
}

TEST_F(TraceGroupsTest, FlagAddressesStayPut)
{
    bool* first = nullptr;
    Resolve("first", true, &first);
    // A thousand more groups must not move the first group's flag, since callers keep the pointer.
    for (int i = 0; i < 1000; ++i)
        Resolve(("g" + std::to_string(i)).c_str(), true);
    bool* again = nullptr;
    Resolve("first", true, &again);
    EXPECT_EQ(again, first);
}

TEST_F(TraceGroupsTest, RefusesGroupsBeyondTheFlagTable)
{
    // With 8190 groups, "x.y.z" needs three more and is refused as a whole: the count stays the
    // same and the flag reads false. "x.y" needs two, fits with ids 8190 and 8191, and brings the
    // count to 8192. After that, "x.y.z" still needs one more and is refused, while the existing
    // "g5" still resolves.
    for (int i = 0; i < 8190; ++i)
        Resolve(("g" + std::to_string(i)).c_str(), true);

    bool* flag = nullptr;
    EXPECT_EQ(Resolve("x.y.z", true, &flag), kNoGroup);
    EXPECT_EQ(mGroups.GetNumberGroups(), 8190u);
    EXPECT_FALSE(*flag);

    EXPECT_EQ(Resolve("x.y", true, &flag), 8191u);
    EXPECT_EQ(Resolve("x.y.z", true, &flag), kNoGroup);
    EXPECT_EQ(Resolve("g5", true), 5u);
    mGroups.UpdateEnabledCache();
    EXPECT_FALSE(*flag);
    EXPECT_EQ(mGroups.GetNumberGroups(), 8192u);
}

TEST_F(TraceGroupsTest, DeepNamesUpdateWithoutRecursion)
{
    // The name has 5001 elements with ids 0 to 5000. The leaf (id 5000) is created on, and
    // enabling ids 0 to 4999 makes its flag true across the whole chain.
    std::string name = "n";
    for (int i = 0; i < 5000; ++i)
        name += ".n";
    bool* leaf = nullptr;
    EXPECT_EQ(Resolve(name.c_str(), true, &leaf), 5000u);
    for (std::uint32_t id = 0; id < 5000; ++id)
        mGroups.EnableGroup(id, true);
    mGroups.UpdateEnabledCache();
    EXPECT_TRUE(*leaf);
}

TEST(TraceGroupsDeathTest, BadParentOrNodeIdsAssert)
{
    TraceGroups groups;
    bool* flag = nullptr;
    // A relative resolve against a parent id that does not exist, or a child query for an unknown
    // node, stops on an assertion.
    EXPECT_DEATH(groups.ResolveGroup(0u, "b", &flag, true),
                 "Assertion failed: IsValidGroupId\\(parentGroupId\\)");
    EXPECT_DEATH(groups.GetChildTraceGroups(3), "Assertion failed: it != mNodeLookup.end\\(\\)");
}
