/*
 * Checks the binary record layout of fixture attributes, attribute states and macros in both
 * directions. For writing, each object goes through Written and the result is compared with a byte
 * sequence assembled field by field with Record. For reading, AttributeHead builds the shared
 * front of an attribute record, each case appends its version-specific tail, and ReadAttribute
 * parses it into an attribute owned by a FixtureAttributes set. ReadAttribute also requires the
 * stream to end exactly where the record ends. Attribute versions 0 and 3, macro version 3 and a
 * bad nested state version are expected to throw CAF::XCAF.
 */
#include "CAF/Client/Errors/CAFX.h"
#include "KSEngineBase/Fixture/FixtureAttributes.h"
#include "KSEngineBase/Fixture/FixtureMacro.h"

#include "AttributeTypeIds.h"
#include "FixtureTestUtil.h"
#include "RecordTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture_test;
using lxe::AttributeState;
using lxe::AttributeValuesList;
using lxe::AttrValueRange;
using lxe::FixtureAttribute;
using lxe::FixtureAttributes;
using lxe::FixtureMacro;

// The attribute record up to the values reference.
Record AttributeHead(std::uint32_t version, std::uint32_t type, std::uint32_t count, std::uint32_t first,
                     std::uint32_t second)
{
    Record record;
    // The name and extra text are always "Name" and "Extra", so every read case can check both
    // strings without carrying them in its own data.
    record.U32(version).U32(type).Str(u"Name").Str(u"Extra").U32(count).U32(first).U32(second);
    return record;
}

FixtureAttribute ReadAttribute(FixtureAttributes& set, Bytes const& bytes)
{
    // Checking Remaining() against zero makes a case fail if the reader leaves even one trailing
    // field unread, as well as when it runs past the end.
    RecordStream stream(bytes);
    FixtureAttribute attribute(&set, stream.In());
    EXPECT_FALSE(stream.Failed());
    EXPECT_EQ(stream.Remaining(), 0u);
    return attribute;
}

TEST(AttributeRecordTest, Written)
{
    // Written form of an attribute's empty own values list: a leading word 1, an empty list name
    // and a zero entry count.
    const Bytes emptyList = Record().U32(1).Str(u"").U32(0);
    struct Case {
        const char* name;
        FixtureAttribute attribute;
        Bytes bytes;
    };
    // Version 2 layout as the cases show it: type, name, empty extra text, channel count, two
    // channel words, reference name, then a flag byte. Flag 0 is followed by byte 1, the own list
    // and the range, while flag 1 is followed directly by the range. An 8-bit attribute repeats
    // its channel in both words (7, 7), and a 16-bit one writes coarse 3 before fine 4.
    const Case kCases[] = {
        {"8-bit in both channel words",
         FixtureAttribute(kPan, 7),
         Record()
             .U32(2)
             .U32(kPan)
             .Str(u"Pan")
             .Str(u"")
             .U32(1)
             .U32(7)
             .U32(7)
             .Str(u"")
             .Byte(0)
             .Byte(1)
             .Append(emptyList)
             .U32(0)
             .U32(255)},
        {"16-bit coarse first",
         FixtureAttribute(kPan, 3, 4, CAF::String("P")),
         Record()
             .U32(2)
             .U32(kPan)
             .Str(u"P")
             .Str(u"")
             .U32(2)
             .U32(3)
             .U32(4)
             .Str(u"")
             .Byte(0)
             .Byte(1)
             .Append(emptyList)
             .U32(0)
             .U32(65535)},
        {"reference in force",
         FixtureAttribute(kGobo, 1, 5, 0, CAF::String("G"), 2, 200, CAF::String("Gobos")),
         Record().U32(2).U32(kGobo).Str(u"G").Str(u"").U32(1).U32(5).U32(5).Str(u"Gobos").Byte(1).U32(2).U32(
             200)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(c.attribute), c.bytes);
    }
}

TEST(AttributeRecordTest, OwnListIsWrittenWithTheAttribute)
{
    // An 8-bit Gobo on channel 2 with no name given, so the written name is the type name "Gobo".
    FixtureAttribute attribute(kGobo, 2);
    AttributeValuesList list;
    list.SetName("Own");
    list.Add(AttrValueRange(0, 9, CAF::String("O")));
    attribute.SetValues(list);
    // The own list "Own" with its one entry sits between the list byte 1 and the default range
    // 0..255.
    EXPECT_EQ(Written(attribute),
              Bytes(Record()
                        .U32(2)
                        .U32(kGobo)
                        .Str(u"Gobo")
                        .Str(u"")
                        .U32(1)
                        .U32(2)
                        .U32(2)
                        .Str(u"")
                        .Byte(0)
                        .Byte(1)
                        .U32(1)
                        .Str(u"Own")
                        .U32(1)
                        .U32(4)
                        .U16(0)
                        .U16(9)
                        .Str(u"O")
                        .U32(0)
                        .U32(89)
                        .Byte(0)
                        .U32(0)
                        .U32(255)));
    FixtureAttributes set;
    // Reading the written bytes back must give an equal attribute, and the own list must still
    // hold its single entry.
    const FixtureAttribute back = ReadAttribute(set, Written(attribute));
    EXPECT_EQ(back, attribute);
    EXPECT_EQ(back.GetOwnValues().GetCount(), 1u);
}

TEST(AttributeRecordTest, Read)
{
    struct Case {
        const char* name;
        Bytes bytes;
        unsigned count, fineOrSingle, coarse, lo, hi;
        bool usesRef;
    };
    // Version 1 records carry no range, so the range follows the channel count: 2 gives 0..65535,
    // 1 gives 0..255 and 0 gives 0..0. With one channel the first word is the single channel and
    // the second is dropped. In the wide-word case the count 0x102 keeps its low 8 bits (2), while
    // channels 0x10003 and 0x20004 and range words 0x10001 and 0x1FFFF keep their low 16 bits (3,
    // 4, 1, 65535). A flag byte of 2 also counts as set, so no list byte is read before the range.
    const Case kCases[] = {
        {"version 1 16-bit",
         AttributeHead(1, kPan, 2, 3, 4).Str(u"").Byte(0).Byte(0),
         2,
         4,
         3,
         0,
         65535,
         false},
        {"version 1 8-bit ignores the second word",
         AttributeHead(1, kPan, 1, 7, 9).Str(u"").Byte(0).Byte(0),
         1,
         7,
         0,
         0,
         255,
         false},
        {"version 1 no channels",
         AttributeHead(1, kPan, 0, 7, 9).Str(u"").Byte(0).Byte(0),
         0,
         7,
         0,
         0,
         0,
         false},
        {"version 2 range",
         AttributeHead(2, kPan, 1, 7, 7).Str(u"").Byte(0).Byte(0).U32(3).U32(30),
         1,
         7,
         0,
         3,
         30,
         false},
        {"low bits of wide words",
         AttributeHead(2, kPan, 0x102, 0x10003, 0x20004).Str(u"").Byte(0).Byte(0).U32(0x10001).U32(0x1FFFF),
         2,
         4,
         3,
         1,
         65535,
         false},
        {"reference flag skips the list byte",
         AttributeHead(2, kGobo, 1, 5, 5).Str(u"W").Byte(2).U32(0).U32(9),
         1,
         5,
         0,
         0,
         9,
         true},
    };
    // The same set is passed as owner to every read.
    FixtureAttributes set;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const FixtureAttribute attribute = ReadAttribute(set, c.bytes);
        const AttributeDefnStruct defn = attribute.GetAttrDefn();
        EXPECT_EQ(defn.mNumChannels, c.count);
        EXPECT_EQ(defn.mFineOrSingleChannel, c.fineOrSingle);
        EXPECT_EQ(defn.mCourseChannel, c.coarse);
        EXPECT_EQ(defn.mDmxLo, c.lo);
        EXPECT_EQ(defn.mDmxHi, c.hi);
        EXPECT_EQ(attribute.UsesValuesRef(), c.usesRef);
        EXPECT_EQ(Utf8(attribute.GetName()), "Name");
        EXPECT_EQ(Utf8(attribute.GetExtraText()), "Extra");
    }
}

// The read attribute has extra text "Extra", but its copy has none. Elsewhere a copy that loses
// only its owner still compares equal, so the inequality here comes from the extra text.
TEST(AttributeRecordTest, ExtraTextIsNotCopied)
{
    FixtureAttributes set;
    const FixtureAttribute read =
        ReadAttribute(set, AttributeHead(2, kPan, 1, 7, 7).Str(u"").Byte(0).Byte(0).U32(0).U32(255));
    const FixtureAttribute copy(read);
    EXPECT_EQ(Utf8(copy.GetExtraText()), "");
    EXPECT_NE(copy, read);
}

TEST(AttributeRecordTest, UnknownVersionsAreRefused)
{
    FixtureAttributes set;
    // Versions 1 and 2 are read in the Read test; these two bracket them.
    for (std::uint32_t version : {0u, 3u}) {
        SCOPED_TRACE(version);
        RecordStream stream(AttributeHead(version, kPan, 1, 7, 7).Str(u"").Byte(0).Byte(0).U32(0).U32(255));
        EXPECT_THROW(FixtureAttribute(&set, stream.In()), CAF::XCAF);
    }
}

TEST(AttributeRecordTest, StatesAndMacros)
{
    // A state record is word 1, the type and the value; the full 32-bit value is written
    // unchanged.
    EXPECT_EQ(Written(AttributeState(kShutter, 0xFFFFFFFFu)),
              Bytes(Record().U32(1).U32(kShutter).U32(0xFFFFFFFFu)));
    FixtureMacro macro;
    macro.SetName("Open");
    macro.Add(AttributeState(kShutter, 5));
    macro.Add(AttributeState(kPan, 6));
    // Version 2 macro: state count 2, each state as its own record, and the name last.
    EXPECT_EQ(Written(macro),
              Bytes(Record().U32(2).U32(2).U32(1).U32(kShutter).U32(5).U32(1).U32(kPan).U32(6).Str(u"Open")));
    // An empty macro still writes its version, a zero count and an empty name.
    EXPECT_EQ(Written(FixtureMacro()), Bytes(Record().U32(2).U32(0).Str(u"")));

    // Versions 0 and 1 have no name; the next record starts right after the states.
    for (std::uint32_t version : {0u, 1u}) {
        SCOPED_TRACE(version);
        // Two macros back to back. The first, in version 0 or 1, has two states and no name. The
        // second is version 2 with zero states and the name "Next". Reading "Next" correctly shows
        // that the first read stopped right after its states.
        RecordStream stream(Record()
                                .U32(version)
                                .U32(2)
                                .U32(1)
                                .U32(kShutter)
                                .U32(5)
                                .U32(1)
                                .U32(kPan)
                                .U32(6)
                                .U32(2)
                                .U32(0)
                                .Str(u"Next"));
        FixtureMacro first;
        first.SetName("Kept");
        first.Read(stream.In());
        // The name set before Read survives because these versions carry no name to overwrite it.
        EXPECT_EQ(Utf8(first.GetName()), "Kept");
        EXPECT_EQ(first.GetStates().size(), 2u);
        FixtureMacro second;
        second.Read(stream.In());
        EXPECT_EQ(Utf8(second.GetName()), "Next");
        EXPECT_FALSE(stream.Failed());
    }
    RecordStream newer(Record().U32(3).U32(0).Str(u"x"));
    EXPECT_THROW(FixtureMacro().Read(newer.In()), CAF::XCAF);
    // A version 2 macro with one state whose own version word is 2; the state reader refuses it
    // and the macro's Read throws.
    RecordStream badState(Record().U32(2).U32(1).U32(2).U32(kPan).U32(6).Str(u"x"));
    EXPECT_THROW(FixtureMacro().Read(badState.In()), CAF::XCAF);
}

} // namespace
