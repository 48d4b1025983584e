// The channel queries of cells and modes and the range helpers of value lists.

#include "FeTestUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

using namespace fe_test;

// In these rows the third and fourth Channels arguments are coarse and fine, and -1 means no
// channel. A one-channel attribute counts only its coarse, so the stale fine 40 is ignored. Two or
// three channels count coarse and fine, so (9, 2) gives max 9 and min 2. A zero-count attribute
// adds no channels but makes the array undefined. A missing channel also makes it undefined, yet
// the other channels are still counted: the 16-bit row without a fine gives 12 for both.
TEST(FeChannels, QueriesOverACellsAttributes)
{
    struct Case {
        const char* name;
        std::vector<Fe::Attribute> attributes;
        int max;
        int min;
        bool undefined;
    };
    const Case kCases[] = {
        {"no attributes", {}, -1, -1, false},
        {"without channels", {Channels(1, 0, 7, 8)}, -1, -1, true},
        {"8-bit", {Channels(1, 1, 5)}, 5, 5, false},
        {"8-bit with a stale fine", {Channels(1, 1, 5, 40)}, 5, 5, false},
        {"16-bit", {Channels(3, 2, 9, 2)}, 9, 2, false},
        {"three channels use coarse and fine", {Channels(3, 3, 4, 6)}, 6, 4, false},
        {"8-bit without a channel", {Channels(1, 1, -1), Channels(3, 1, 3)}, 3, 3, true},
        {"16-bit without a fine", {Channels(3, 2, 12, -1)}, 12, 12, true},
        {"channels above the others lower nothing", {Channels(3, 0, 0, 0), Channels(4, 1, 8)}, 8, 8, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fe::AttributeEntryArray attributes;
        for (Fe::Attribute const& attribute : c.attributes)
            attributes.push_back(attribute);
        EXPECT_EQ(attributes.GetMaxChannel(), c.max);
        EXPECT_EQ(attributes.GetMinChannel(), c.min);
        EXPECT_EQ(attributes.HasUndefinedAttributes(), c.undefined);
    }
}

// IsChannelUsed counts more than the max and min queries do. It counts the fine 40 of a
// one-channel attribute and both channels of a zero-count attribute, which GetMaxChannel and
// GetMinChannel skip. Channel 6 lies between used channels and is still unused.
TEST(FeChannels, AChannelIsUsedWhateverTheCount)
{
    Fe::AttributeEntryArray attributes;
    attributes.push_back(Channels(1, 1, 5, 40));
    attributes.push_back(Channels(3, 0, 7, 8));
    for (int channel : {5, 40, 7, 8})
        EXPECT_TRUE(attributes.IsChannelUsed(channel)) << channel;
    EXPECT_FALSE(attributes.IsChannelUsed(6));
}

TEST(FeChannels, TheModesHighestChannelSpansItsCells)
{
    Fe::Mode mode(CAF::String("Basic"));
    EXPECT_EQ(mode.GetMaxChannel(), -1);
    mode.AddCell(CellOf({Channels(3, 2, 1, 14)}));
    mode.AddCell(CellOf({Channels(1, 1, 3)}));
    // The highest channel of any cell wins: the first cell's fine 14 beats the second cell's
    // coarse 3. An empty mode gives -1, as an empty array does.
    EXPECT_EQ(mode.GetMaxChannel(), 14);
}

// Types 2, 44 and 46 are flagged when no wheel can be resolved, and type 8 never is. A reference
// to an existing wheel is always defined. Own ranges excuse an empty reference but not a reference
// to a missing wheel.
TEST(FeChannels, UndefinedWheels)
{
    struct Case {
        const char* name;
        std::uint32_t type;
        const char* wheelRef;
        bool ownRanges;
        bool undefined;
    };
    const Case kCases[] = {
        {"no reference", 2, "", false, true},
        {"missing wheel", 44, "Other", false, true},
        {"existing wheel", 45, "Colours", false, false},
        {"own ranges, no reference", 46, "", true, false},
        {"own ranges, missing wheel", 46, "Other", true, true},
        {"own ranges, existing wheel", 2, "Colours", true, false},
        {"not a wheel type", 8, "", false, false},
    };
    const Fe::WheelNames wheels{CAF::String("Colours")};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Fe::Attribute attribute(c.type);
        attribute.mWheelRef = CAF::String(c.wheelRef);
        if (c.ownRanges)
            attribute.mValues.mRanges.push_back(lxe::AttrValueRange(0, 9, CAF::String("Open")));
        EXPECT_EQ(attribute.HasUndefinedWheel(wheels), c.undefined);
        Fe::AttributeEntryArray attributes;
        attributes.push_back(attribute);
        // For a one-element array, the array-wide query must agree with the attribute's own.
        EXPECT_EQ(attributes.HasUndefinedWheels(wheels), c.undefined);
    }
}

// The result is one past the highest range end, whatever the order of the ranges, so both bound
// sets give 96. An empty list gives the value passed to ListOf as its second argument. The result
// is not capped at the high value: a list full up to 65535 gives 65536.
TEST(FeRanges, NewRangeStart)
{
    struct Case {
        const char* name;
        Fe::AttributeValuesList list;
        int start;
    };
    const Case kCases[] = {
        {"empty", ListOf({}, 5), 5},
        {"after the highest end", ListOf({{0, 31}, {64, 95}}), 96},
        {"whatever the order", ListOf({{64, 95}, {0, 31}}), 96},
        {"past 16 bits", ListOf({{0, 65535}}, 0, 65535), 65536},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.list.GetNewRangeStart(), c.start);
    }
}

// UpdateValues lays the ranges from index onward end to end, each width+1 values wide, starting at
// start. Start 10 and width 9 give 10-19, 20-29 and 30-39, and ranges before index stay put. A
// last end above the high value (200 + 60 - 1 = 259) fails and changes nothing. An end exactly at
// the high value (196 + 60 - 1 = 255) is accepted.
TEST(FeRanges, AutoOffsetRepacksFromTheIndexOn)
{
    const Bounds three{{0, 5}, {50, 60}, {100, 200}};
    struct Case {
        const char* name;
        Fe::AttributeValuesList list;
        int index;
        int start;
        int width;
        bool done;
        Bounds after;
    };
    // An index equal to the count succeeds and moves nothing, while any larger or negative
    // argument fails. A width of INT_MAX is refused rather than wrapped. On a 0..65535 list, width
    // 21844 makes three ranges of 21845 values each, the last ending at 65534.
    const Case kCases[] = {
        {"all three", ListOf(three), 0, 10, 9, true, {{10, 19}, {20, 29}, {30, 39}}},
        {"too wide", ListOf(three), 0, 200, 19, false, three},
        {"exactly up to the high value",
         ListOf(three),
         0,
         196,
         19,
         true,
         {{196, 215}, {216, 235}, {236, 255}}},
        {"from the second", ListOf(three), 1, 6, 0, true, {{0, 5}, {6, 6}, {7, 7}}},
        {"past the end moves nothing", ListOf(three), 3, 0, 10, true, three},
        {"beyond the end", ListOf(three), 4, 0, 10, false, three},
        {"negative index", ListOf(three), -1, 0, 10, false, three},
        {"negative width", ListOf(three), 0, 10, -5, false, three},
        {"negative start", ListOf(three), 0, -10, 5, false, three},
        {"a width that overflows 32 bits", ListOf(three, 0, 65535), 0, 0, INT_MAX, false, three},
        {"a full 16-bit list",
         ListOf(three, 0, 65535),
         0,
         0,
         21844,
         true,
         {{0, 21844}, {21845, 43689}, {43690, 65534}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // UpdateValues changes the list in place, so each row works on a copy of its const entry.
        Fe::AttributeValuesList list = c.list;
        EXPECT_EQ(list.UpdateValues(c.index, c.start, c.width), c.done);
        EXPECT_EQ(BoundsOf(list), c.after);
    }
}

// Converting keeps the name and every range, including one carrying command type 7, but not the
// bounds 3 and 40. Converting back takes new bounds as constructor arguments, here 1 and 2.
TEST(FeRanges, AnOwnListConvertsWithoutItsBounds)
{
    Fe::AttributeValuesList list = ListOf({{0, 9}}, 3, 40);
    list.mName = CAF::String("Shutter");
    list.mRanges.push_back(lxe::AttrValueRange(10, 20, lxe::ChannelFunctionCommandType(7)));
    const lxe::AttributeValuesList converted = list.ToAttributeValuesList();
    EXPECT_EQ(Utf8(converted.GetName()), "Shutter");
    ASSERT_EQ(converted.GetCount(), 2u);
    EXPECT_EQ(converted.GetAt(1).GetCefCommand(), 7);

    const Fe::AttributeValuesList back(converted, 1, 2);
    EXPECT_EQ(back.mLowValue, 1);
    EXPECT_EQ(back.mHighValue, 2);
    EXPECT_EQ(BoundsOf(back), (Bounds{{0, 9}, {10, 20}}));
}
