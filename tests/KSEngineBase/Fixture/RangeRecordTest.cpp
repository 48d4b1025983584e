/*
 * Tests the binary record of a value range and of a named list of ranges. Each is written to and
 * read from memory streams and compared with bytes laid out by hand. Ranges are written as version
 * 4, versions 1 to 3 still read, and other versions are refused with kBadVersion.
 */
#include "CAF/Client/Errors/CAFX.h"
#include "KSEngineBase/Fixture/AttributeValuesList.h"

#include "FixtureTestUtil.h"
#include "RecordTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture_test;
using lxe::AttributeValuesRep;
using lxe::AttrValueRange;

// The result code these tests expect in the framework's exception when a version is not read.
constexpr std::uint32_t kBadVersion = 0x80048204u;

// Reads one range from the bytes, checks that the stream did not fail, and can report how many
// bytes are left.
AttrValueRange ReadRange(Bytes const& bytes, unsigned int* left = nullptr)
{
    RecordStream stream(bytes);
    AttrValueRange range(stream.In());
    EXPECT_FALSE(stream.Failed());
    if (left)
        *left = stream.Remaining();
    return range;
}

TEST(RangeRecordTest, WrittenAsVersion4)
{
    AttrValueRange range(10, 20, CAF::String("Slot"));
    // In order: version, low, high, description, a colour flag of 0 with no colour value, the
    // default command 89 and the invert byte.
    EXPECT_EQ(Written(range), Bytes(Record().U32(4).U16(10).U16(20).Str(u"Slot").U32(0).U32(89).Byte(0)));
    range.SetColour(utl::Colour(0xFF112233u));
    range.SetInvert(true);
    // With a colour set, the flag becomes 1 and the colour value follows it.
    EXPECT_EQ(Written(range),
              Bytes(Record().U32(4).U16(10).U16(20).Str(u"Slot").U32(1).U32(0xFF112233u).U32(89).Byte(1)));
    EXPECT_EQ(ReadRange(Written(range)), range);
    EXPECT_TRUE(ReadRange(Written(range)).IsInverted());
}

TEST(RangeRecordTest, OlderVersions)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool hasColour;
        std::int32_t command;
        bool invert;
    };
    // Version 1 stops after the description, version 2 adds the colour, 3 the command and 4 the
    // invert byte. Fields a version lacks keep their defaults: command 89 and no invert. A colour
    // flag of 7 still reads as set.
    const Case kCases[] = {
        {"version 1", Record().U32(1).U16(1).U16(2).Str(u"a"), false, 89, false},
        {"version 2 without colour", Record().U32(2).U16(1).U16(2).Str(u"a").U32(0), false, 89, false},
        {"version 2 with colour",
         Record().U32(2).U16(1).U16(2).Str(u"a").U32(7).U32(0xFF0000FFu),
         true,
         89,
         false},
        {"version 3", Record().U32(3).U16(1).U16(2).Str(u"a").U32(0).U32(54), false, 54, false},
        {"version 4 any byte is true",
         Record().U32(4).U16(1).U16(2).Str(u"a").U32(0).U32(-1).Byte(0x80),
         false,
         -1,
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A second record follows: each reads exactly its own bytes.
        Bytes twice = c.bytes;
        twice.insert(twice.end(), c.bytes.begin(), c.bytes.end());
        RecordStream stream(twice);
        const AttrValueRange first(stream.In());
        const AttrValueRange second(stream.In());
        EXPECT_FALSE(stream.Failed());
        EXPECT_EQ(stream.Remaining(), 0u);
        for (AttrValueRange const& range : {first, second}) {
            EXPECT_EQ(range.GetDmxLo(), 1);
            EXPECT_EQ(range.GetDmxHi(), 2);
            EXPECT_EQ(Utf8(range.GetDescription()), "a");
            EXPECT_EQ(range.HasColour(), c.hasColour);
            EXPECT_EQ(range.GetCefCommand(), c.command);
            EXPECT_EQ(range.IsInverted(), c.invert);
        }
    }
}

TEST(RangeRecordTest, UnknownVersionsAreRefused)
{
    // 0 and 5 lie just outside the known versions and 0xFFFFFFFF far outside; each must throw.
    for (std::uint32_t version : {0u, 5u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(version);
        RecordStream stream(Record().U32(version).U16(1).U16(2).Str(u"a"));
        try {
            AttrValueRange range(stream.In());
            ADD_FAILURE() << "read";
        } catch (const CAF::XCAF& error) {
            EXPECT_EQ(static_cast<std::uint32_t>(error.Result()), kBadVersion);
        }
    }
}

// Reading keeps the fields a version lacks; the colour is always reset.
TEST(RangeRecordTest, ReadIntoAnExistingRange)
{
    // Starts with the command, invert and colour all set, so the version 1 read can show which of
    // them it keeps.
    AttrValueRange range(5, 6, lxe::kSetShutterOpen);
    range.SetInvert(true);
    range.SetColour(utl::Colour(0xFF00FF00u));
    RecordStream stream(Record().U32(1).U16(1).U16(2).Str(u"a"));
    range.Read(stream.In());
    EXPECT_FALSE(range.HasColour());
    EXPECT_EQ(range.GetCefCommand(), lxe::kSetShutterOpen);
    EXPECT_TRUE(range.IsInverted());
}

TEST(RangeRecordTest, ListBody)
{
    AttributeValuesRep rep(CAF::String("W"));
    rep.Add(AttrValueRange(0, 9, CAF::String("O")));
    rep.Add(AttrValueRange(10, 19, lxe::kSetWheelPosition));
    const Bytes range1 = Record().U32(4).U16(0).U16(9).Str(u"O").U32(0).U32(89).Byte(0);
    const Bytes range2 = Record().U32(4).U16(10).U16(19).Str(u"").U32(0).U32(54).Byte(0);
    // A list is its version 1, its name, its count and then each range's record. The second range
    // has no description and writes it as an empty string.
    const Bytes bytes = Record().U32(1).Str(u"W").U32(2).Append(range1).Append(range2);
    EXPECT_EQ(Written(rep), bytes);
    EXPECT_EQ(Written(AttributeValuesRep()), Bytes(Record().U32(1).Str(u"").U32(0)));

    RecordStream stream(bytes);
    AttributeValuesRep back;
    // Reading appends to the ranges already present, so the kept one plus two read make three,
    // with the read ones at 1 and 2.
    back.Add(AttrValueRange(1, 1, CAF::String("kept")));
    back.Read(stream.In());
    EXPECT_FALSE(stream.Failed());
    ASSERT_EQ(back.GetCount(), 3u);
    EXPECT_EQ(Utf8(back.GetName()), "W");
    EXPECT_EQ(back.GetAt(2).GetCefCommand(), lxe::kSetWheelPosition);

    // A list of version 2 is refused.
    RecordStream bad(Record().U32(2).Str(u"W").U32(0));
    EXPECT_THROW(AttributeValuesRep().Read(bad.In()), CAF::XCAF);
}

// A count beyond the bytes present ends with the stream failed, after at most
// what the bytes held.
TEST(RangeRecordTest, CountBeyondTheData)
{
    // The count claims 0xFFFFFFFF ranges, but only one follows.
    RecordStream stream(
        Record().U32(1).Str(u"W").U32(0xFFFFFFFFu).U32(4).U16(0).U16(9).Str(u"O").U32(0).U32(89).Byte(0));
    AttributeValuesRep rep;
    try {
        rep.Read(stream.In());
    } catch (const CAF::XCAF&) {
    }
    EXPECT_TRUE(stream.Failed());
    // However reading stops, the list grows by no more than two, nowhere near the claimed count.
    EXPECT_LE(rep.GetCount(), 2u);
}

} // namespace
