/*
 * Checks the two-way table in ChannelCommand::smlookup that links command numbers to their names,
 * the mapping from command types to command classes, and how CommandStats picks a class from
 * counts kept per class. The lookup tests walk every number below kNoCommand and feed exact,
 * case-changed, padded and unknown names. The class tests check types at the ends of each class
 * range through GetCommandClassOf, and a set of count arrays through Classify, ClassifyAs and
 * IsDefinitvly.
 */
#include "KSFixtureLib/CefChannelCommand.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using lxe::ChannelCommand;

// Each number below kNoCommand must give a non-empty name that looks up back to the same number.
// The set of all names must reach 89 distinct entries, the same number the table's Count reports.
TEST(CommandLookupTest, EveryNumberHasOneNameThatLooksItselfUp)
{
    std::set<QString> names;
    for (int number = 0; number < lxe::kNoCommand; ++number) {
        QString const name = ChannelCommand::smlookup.Lookup(number);
        SCOPED_TRACE(number);
        ASSERT_FALSE(name.isEmpty());
        EXPECT_EQ(ChannelCommand::smlookup.Lookup(name), number);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 89u);
    EXPECT_EQ(ChannelCommand::smlookup.Count(), 89);
}

// Name lookup is exact. A change of case, a leading or trailing space, an empty string or an
// unlisted name all give kNoCommand rather than a near match.
TEST(CommandLookupTest, NamesAreExact)
{
    struct Case {
        char const* name;
        lxe::ChannelFunctionCommandType want;
    };
    Case const cases[] = {
        {"SetLightIntensityLevel", lxe::kSetLightIntensityLevel},
        {"SetWheelPosition", lxe::kSetWheelPosition},
        {"Pan", lxe::kPan},
        {"Macro", lxe::kMacro},
        {"SetShutterStrobe", lxe::kSetShutterStrobe},
        {"setwheelposition", lxe::kNoCommand},
        {" Pan", lxe::kNoCommand},
        {"Pan ", lxe::kNoCommand},
        {"", lxe::kNoCommand},
        {"Tilt2", lxe::kNoCommand},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChannelCommand::smlookup.Lookup(QString::fromLatin1(c.name)), c.want);
    }
}

// Lookup by number gives an empty name for negative numbers, for kNoCommand itself and for numbers
// above it, while 54 names SetWheelPosition.
TEST(CommandLookupTest, NumbersOutsideTheTableHaveNoName)
{
    for (int number : {-1, int(lxe::kNoCommand), 90, 1000})
        EXPECT_TRUE(ChannelCommand::smlookup.Lookup(number).isEmpty()) << number;
    EXPECT_EQ(ChannelCommand::smlookup.Lookup(54), QStringLiteral("SetWheelPosition"));
}

// Mapping B to 1 after A to 1 drops A's name entry, and mapping B to 2 then drops number 1's
// entry. Each name and each number keeps at most one pair, so Count ends at 1.
TEST(CommandLookupTest, LaterEntriesReplaceEarlierOnesBothWays)
{
    lxe::FixtureCommandLookup table;
    table.Map("A", 1);
    table.Map("B", 1);
    table.Map("B", 2);
    EXPECT_EQ(table.Lookup(QStringLiteral("A")), lxe::kNoCommand);
    EXPECT_EQ(table.Lookup(QStringLiteral("B")), 2);
    EXPECT_TRUE(table.Lookup(1).isEmpty());
    EXPECT_EQ(table.Count(), 1);
}

TEST(CommandClassTest, ClassesFollowTheTypeRanges)
{
    struct Case {
        lxe::ChannelFunctionCommandType type;
        int want;
    };
    Case const cases[] = {
        {lxe::kSetLightIntensityLevel, -1},
        {lxe::kSetIrisLevel, lxe::kIrisCommandClass},
        {lxe::kCustomIrisCommand, lxe::kIrisCommandClass},
        {lxe::kSetZoomStrobe, lxe::kZoomCommandClass},
        {lxe::kSetFocusMode, lxe::kFocusCommandClass},
        {lxe::kSetShutterOpen, lxe::kShutterCommandClass},
        {lxe::kSetShutterStrobe, lxe::kShutterCommandClass},
        {lxe::kSetFramingShutterDepth, -1},
        {lxe::kSetWheelMode, lxe::kWheelCommandClass},
        {lxe::kSetWheelShutterMode, lxe::kWheelCommandClass},
        {lxe::kSetWheelDepthPosition, -1},
        {lxe::kSetWheelDepthOrientation, -1},
        {lxe::kSetWheelFrameMode, lxe::kWheelFrameCommandClass},
        {lxe::kSetWheelFrameSpeed, lxe::kWheelFrameCommandClass},
        {lxe::kSetMotionSpeed, lxe::kMotionSpeedCommandClass},
        {lxe::kSetMotionTime, -1},
        {lxe::kSetLampOn, lxe::kLampCommandClass},
        {lxe::kCustomLampCommand, lxe::kLampCommandClass},
        {lxe::kMacro, lxe::kMacroCommandClass},
        {lxe::kNoCommand, -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(int(c.type));
        // got starts out of range. A false return from GetCommandClassOf is compared as -1
        // whatever got then holds, so only a true return's class is checked.
        lxe::ChannelCommandClass got = lxe::kNumberOfCommandClasses;
        bool const has = lxe::GetCommandClassOf(c.type, got);
        EXPECT_EQ(has ? int(got) : -1, c.want);
    }
}

TEST(CommandClassTest, StatisticsClassifyByShare)
{
    struct Case {
        char const* name;
        std::array<std::uint32_t, 10> counts;
        bool want;
        int wantClass;
    };
    // Counts are indexed by class, and the case names give the shares. For example, two thirds
    // wheel (2 at index 0 of 3 in all) gives true and class 0. With every count zero, Classify
    // returns false and leaves got at -1, while the other false cases still write class 0 into
    // got.
    Case const cases[] = {
        {"wheel above half", {3, 0, 0, 0, 0, 2}, true, 0},
        {"wheel and frame 60 percent", {2, 2, 0, 0, 0, 0, 0, 1}, false, 0},
        {"two thirds wheel", {2, 0, 0, 0, 0, 0, 0, 1}, true, 0},
        {"half wheel half frame", {1, 0, 0, 0, 0, 0, 0, 1}, true, 0},
        {"shutter", {0, 0, 0, 0, 0, 5, 0, 0, 0, 1}, true, 5},
        {"unclassed only", {0, 0, 0, 0, 0, 0, 0, 0, 0, 4}, false, 0},
        {"nothing", {}, false, -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        lxe::CommandStats stats;
        stats.mCounts = c.counts;
        lxe::ChannelCommandClass got = lxe::ChannelCommandClass(-1);
        EXPECT_EQ(stats.Classify(got), c.want);
        EXPECT_EQ(int(got), c.wantClass);
    }
}

// With empty counts ClassifyAs is false. Two shutter counts and one at index 9 satisfy ClassifyAs
// for the shutter class, but IsDefinitvly holds only once the index 9 count is zeroed, and it
// stays false for the wheel class, which has no counts.
TEST(CommandClassTest, ClassifyAsAndDefinitely)
{
    lxe::CommandStats stats;
    EXPECT_FALSE(stats.ClassifyAs(lxe::kWheelCommandClass));
    stats.mCounts = {0, 0, 0, 0, 0, 2, 0, 0, 0, 1};
    EXPECT_TRUE(stats.ClassifyAs(lxe::kShutterCommandClass));
    EXPECT_FALSE(stats.IsDefinitvly(lxe::kShutterCommandClass));
    stats.mCounts[9] = 0;
    EXPECT_TRUE(stats.IsDefinitvly(lxe::kShutterCommandClass));
    EXPECT_FALSE(stats.IsDefinitvly(lxe::kWheelCommandClass));
}

} // namespace
