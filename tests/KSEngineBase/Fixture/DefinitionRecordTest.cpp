/*
 * Tests the binary records of cells, modes and fixture definitions. Byte records built with Record
 * are read through RecordStream, and each read must leave the stream unfailed and fully used
 * before its fields are checked. Writing is checked byte for byte against the newest version, and
 * definitions are also read back and compared with what was written. Each older version a reader
 * accepts gets its own case, and counts too large for the data must leave the stream failed.
 * PanSet, Macro, Mode and List build the nested records the cases share.
 */
#include "CAF/Client/Errors/CAFX.h"
#include "KSEngineBase/Fixture/FixtureDefn.h"

#include "AttributeTypeIds.h"
#include "FixtureTestUtil.h"
#include "RecordTestUtil.h"

#include <gtest/gtest.h>

namespace {

using namespace fixture_test;
using lxe::AttributeValuesList;
using lxe::AttrValueRange;
using lxe::FixtureAttribute;
using lxe::FixtureAttributes;
using lxe::FixtureCellDefn;
using lxe::FixtureDefn;
using lxe::FixtureMacro;
using lxe::FixtureModeDefn;

// An empty attribute set, and one with an 8-bit Pan on the channel.
const Bytes kNoAttributes = Record().U32(5).U32(0);

// A set record with one Pan attribute whose channel is written in two fields. A set on channel c
// reads as c + 1 channels, so PanSet(4) and PanSet(9) give the 5 and 10 of
// Version3HoldsAttributeSets, and PanSet(5) gives the 6 that every mode case expects.
Bytes PanSet(std::uint32_t channel)
{
    return Record()
        .U32(5)
        .U32(1)
        .U32(2)
        .U32(kPan)
        .Str(u"")
        .Str(u"")
        .U32(1)
        .U32(channel)
        .U32(channel)
        .Str(u"")
        .Byte(0)
        .Byte(0)
        .U32(0)
        .U32(255);
}

// A macro record with one state of kShutter at 9, the same bytes ModeRecordTest expects for a
// macro built with Add(AttributeState(kShutter, 9)).
Bytes Macro(std::u16string const& name)
{
    return Record().U32(2).U32(1).U32(1).U32(kShutter).U32(9).Str(name);
}

TEST(CellRecordTest, WrittenAsVersion3)
{
    FixtureCellDefn cell(nullptr, CAF::String("Pixel"));
    cell.SetHidden(true);
    // A version 3 cell is its attribute set, its name and a hidden byte; true is written as 1.
    EXPECT_EQ(Written(cell), Bytes(Record().U32(3).Append(kNoAttributes).Str(u"Pixel").Byte(1)));
}

TEST(CellRecordTest, Versions)
{
    struct Case {
        const char* name;
        Bytes bytes;
        const char* cellName;
        bool hidden;
    };
    // Version 1 has no name. Version 2 has no hidden byte, so hiding is judged from the name:
    // Master dimmer is hidden and Pixel is not. From version 3 the byte alone decides: 0 leaves
    // Master dimmer shown, and 2 hides Pixel.
    const Case kCases[] = {
        {"version 1 has no name", Record().U32(1).Append(PanSet(0)), "", false},
        {"version 2 hides a master",
         Record().U32(2).Append(PanSet(0)).Str(u"Master dimmer"),
         "Master dimmer",
         true},
        {"version 2 plain", Record().U32(2).Append(PanSet(0)).Str(u"Pixel"), "Pixel", false},
        {"version 3 flag decides",
         Record().U32(3).Append(PanSet(0)).Str(u"Master dimmer").Byte(0),
         "Master dimmer",
         false},
        {"version 3 hidden", Record().U32(3).Append(PanSet(0)).Str(u"Pixel").Byte(2), "Pixel", true},
    };
    FixtureDefn owner;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordStream stream(c.bytes);
        // The set's owner becomes the definition passed in, not the cell.
        const FixtureCellDefn cell(&owner, stream.In());
        EXPECT_FALSE(stream.Failed());
        EXPECT_EQ(stream.Remaining(), 0u);
        EXPECT_EQ(Utf8(cell.GetName()), c.cellName);
        EXPECT_EQ(cell.IsHidden(), c.hidden);
        EXPECT_EQ(cell.GetAttributeSet()->GetCount(), 1u);
        EXPECT_EQ(cell.GetAttributeSet()->GetOwner(), &owner);
    }
    // Versions 0 and 4, on either side of those read above, throw CAF::XCAF.
    for (std::uint32_t version : {0u, 4u}) {
        RecordStream stream(Record().U32(version).Append(PanSet(0)).Str(u"").Byte(0));
        EXPECT_THROW(FixtureCellDefn(nullptr, stream.In()), CAF::XCAF) << version;
    }
}

TEST(ModeRecordTest, WrittenAsVersion4WithMacrosInNameOrder)
{
    FixtureModeDefn mode(CAF::String("Basic"), 12);
    mode.AddCell(new FixtureAttributes());
    FixtureMacro b;
    b.SetName("b");
    b.Add(lxe::AttributeState(kShutter, 9));
    FixtureMacro a = b;
    a.SetName("a");
    mode.AddMacro(b);
    mode.AddMacro(a);
    const Bytes cell = Record().U32(3).Append(kNoAttributes).Str(u"").Byte(0);
    // Macros are added b then a but written a then b, in name order. The fields run version, cell
    // count, cells, macro count, macros, channel count, name, and the cell is written with an
    // empty name and a zero hidden byte.
    EXPECT_EQ(Written(mode),
              Bytes(Record()
                        .U32(4)
                        .U32(1)
                        .Append(cell)
                        .U32(2)
                        .Append(Macro(u"a"))
                        .Append(Macro(u"b"))
                        .U32(12)
                        .Str(u"Basic")));
}

TEST(ModeRecordTest, Versions)
{
    const Bytes cell = Record().U32(3).Append(PanSet(5)).Str(u"").Byte(0);
    struct Case {
        const char* name;
        Bytes bytes;
        std::size_t macros;
        unsigned channels;
        const char* modeName;
    };
    // Each version adds one field at the end: macros from 2, the channel count from 3, the name
    // from 4. Version 5 reads as 4, and the count and name stay 0 and empty where they are absent.
    // Of two macros named Open, one is kept.
    const Case kCases[] = {
        {"version 0", Record().U32(0).U32(1).Append(cell), 0, 0, ""},
        {"version 1", Record().U32(1).U32(1).Append(cell), 0, 0, ""},
        {"version 2 adds macros",
         Record().U32(2).U32(1).Append(cell).U32(1).Append(Macro(u"Open")),
         1,
         0,
         ""},
        {"version 3 adds the count", Record().U32(3).U32(1).Append(cell).U32(0).U32(24), 0, 24, ""},
        {"version 4 adds the name",
         Record().U32(4).U32(1).Append(cell).U32(0).U32(24).Str(u"Basic"),
         0,
         24,
         "Basic"},
        {"version 5 reads as 4",
         Record().U32(5).U32(1).Append(cell).U32(0).U32(24).Str(u"Basic"),
         0,
         24,
         "Basic"},
        {"a later macro of one name replaces",
         Record()
             .U32(2)
             .U32(1)
             .Append(cell)
             .U32(2)
             .Append(Macro(u"Open"))
             .Append(Record().U32(2).U32(0).Str(u"Open")),
         1,
         0,
         ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordStream stream(c.bytes);
        const FixtureModeDefn mode(nullptr, stream.In());
        EXPECT_FALSE(stream.Failed());
        EXPECT_EQ(stream.Remaining(), 0u);
        ASSERT_EQ(mode.GetCellCount(), 1u);
        EXPECT_EQ(mode.GetMacros().size(), c.macros);
        EXPECT_EQ(mode.GetNumChannels(), c.channels);
        EXPECT_EQ(Utf8(mode.GetName()), c.modeName);
        // The cell's Pan on channel 5 gives 6 in every case, whatever channel count the record
        // stores.
        EXPECT_EQ(mode.CalculateDMXChannels(), 6u);
    }
}

// Callers must pass exactly the bytes of one definition: a failed read or leftover bytes fails the
// calling test.
std::unique_ptr<FixtureDefn> ReadDefinition(Bytes const& bytes)
{
    RecordStream stream(bytes);
    auto defn = std::make_unique<FixtureDefn>();
    defn->Read(stream.In());
    EXPECT_FALSE(stream.Failed());
    EXPECT_EQ(stream.Remaining(), 0u);
    return defn;
}

// A version 4 mode of one unnamed, shown cell with Pan on the channel, no macros, a stored channel
// count of 0 and the given name.
Bytes Mode(std::u16string const& name, std::uint32_t channel)
{
    return Record()
        .U32(4)
        .U32(1)
        .Append(Record().U32(3).Append(PanSet(channel)).Str(u"").Byte(0))
        .U32(0)
        .U32(0)
        .Str(name);
}

// A value list named name with one range whose description is slot; the tests tell lists of one
// name apart by that description.
Bytes List(std::u16string const& name, std::u16string const& slot)
{
    return Record().U32(1).Str(name).U32(1).U32(4).U16(0).U16(9).Str(slot).U32(0).U32(89).Byte(0);
}

TEST(DefinitionRecordTest, WrittenAsVersion4)
{
    FixtureDefn defn;
    AttributeValuesList wheel;
    wheel.SetName("W");
    wheel.Add(AttrValueRange(0, 9, CAF::String("O")));
    defn.Add(wheel);
    auto* mode = new FixtureModeDefn(CAF::String("M"), 0);
    mode->AddCell(lxe::AttributeEntryArray{FixtureAttribute(kPan, 2)});
    defn.Add(mode);
    // Version 4 is the list count and lists, then the mode count and modes. Reading it back must
    // give an equal definition whose mode and cell set are owned by the new one.
    const Bytes bytes = Record().U32(4).U32(1).Append(List(u"W", u"O")).U32(1).Append(Written(*mode));
    EXPECT_EQ(Written(defn), bytes);
    const auto back = ReadDefinition(bytes);
    EXPECT_EQ(*back, defn);
    EXPECT_EQ(back->GetMode(0)->GetOwner(), back.get());
    EXPECT_EQ(back->GetAttributes(0, 0)->GetOwner(), back.get());
}

TEST(DefinitionRecordTest, ModesOfOldRecordsAreNumbered)
{
    // In a version 4 record empty mode names become Mode: 1, Mode: 2 and so on, counted from 1; in
    // version 1 names stay as read, even empty.
    const auto unnamed =
        ReadDefinition(Record().U32(4).U32(0).U32(2).Append(Mode(u"", 0)).Append(Mode(u"", 1)));
    EXPECT_EQ(Utf8(unnamed->GetMode(0)->GetName()), "Mode: 1");
    EXPECT_EQ(Utf8(unnamed->GetMode(1)->GetName()), "Mode: 2");

    const auto oneNamed =
        ReadDefinition(Record().U32(1).U32(0).U32(2).Append(Mode(u"", 0)).Append(Mode(u"B", 1)));
    EXPECT_EQ(Utf8(oneNamed->GetMode(0)->GetName()), "");
    EXPECT_EQ(Utf8(oneNamed->GetMode(1)->GetName()), "B");

    // Version 0 with both counts zero reads as no modes.
    const auto none = ReadDefinition(Record().U32(0).U32(0).U32(0));
    EXPECT_EQ(none->GetModeCount(), 0u);
}

TEST(DefinitionRecordTest, Version3HoldsAttributeSets)
{
    // Version 3 holds the lists and then bare attribute sets, each made into a mode of one unnamed
    // cell. Both lists named W are kept, and a lookup by that name finds the later one.
    const auto defn = ReadDefinition(Record()
                                         .U32(3)
                                         .U32(2)
                                         .Append(List(u"W", u"first"))
                                         .Append(List(u"W", u"second"))
                                         .U32(2)
                                         .Append(PanSet(4))
                                         .Append(PanSet(9)));
    ASSERT_EQ(defn->GetModeCount(), 2u);
    EXPECT_EQ(Utf8(defn->GetMode(0)->GetName()), "");
    EXPECT_EQ(defn->GetMode(0)->GetNumChannels(), 5u);
    EXPECT_EQ(defn->GetMode(1)->GetNumChannels(), 10u);
    EXPECT_EQ(defn->GetAttributes(1, 0)->GetOwner(), defn.get());
    EXPECT_EQ(defn->GetAttributeValueLists().size(), 2u);
    EXPECT_EQ(Utf8(defn->LookupAttributeValues(CAF::String("W"))->GetAt(0).GetDescription()), "second");
}

// Lists of one name are all kept, in record order after the lists named before them.
TEST(DefinitionRecordTest, ListsOfOneNameAreKeptAndWrittenBack)
{
    const Bytes lists = Record()
                            .U32(3)
                            .Append(List(u"W", u"first"))
                            .Append(List(u"A", u"only"))
                            .Append(List(u"W", u"second"))
                            .U32(0);
    const auto defn = ReadDefinition(Record().U32(4).Append(lists));
    std::vector<std::string> found;
    for (auto const& named : defn->GetAttributeValueLists())
        found.push_back(Utf8(named.first) + ":" + Utf8(named.second.GetAt(0).GetDescription()));
    EXPECT_EQ(found, (std::vector<std::string>{"A:only", "W:first", "W:second"}));
    EXPECT_EQ(Utf8(defn->LookupAttributeValues(CAF::String("W"))->GetAt(0).GetDescription()), "second");
    // Writing puts A before W and keeps the two W lists in record order.
    EXPECT_EQ(Written(*defn),
              Bytes(Record()
                        .U32(4)
                        .U32(3)
                        .Append(List(u"A", u"only"))
                        .Append(List(u"W", u"first"))
                        .Append(List(u"W", u"second"))
                        .U32(0)));
}

TEST(DefinitionRecordTest, Version2HoldsTheLegacyTable)
{
    // Version 2 starts with a fixed table of 256 entries of 24 bytes, indexed by attribute type.
    // Only kPan's entry is filled, and the 11 at its offset 8 reads back as the fine channel,
    // giving 12 channels.
    Bytes table(256 * 24, 0);
    table[kPan * 24 + 4] = 3;
    table[kPan * 24 + 8] = 11;
    const auto defn = ReadDefinition(Record().U32(2).Append(table).U32(0).U32(0));
    ASSERT_EQ(defn->GetModeCount(), 1u);
    EXPECT_EQ(defn->GetMode(0)->GetNumChannels(), 12u);
    EXPECT_EQ(defn->GetMode(0)->GetOwner(), defn.get());
    // Unlike the sets of the other versions, the set read from the table has no owner.
    EXPECT_EQ(defn->GetAttributes(0, 0)->GetOwner(), nullptr);
    EXPECT_EQ(defn->GetAttributes(0, 0)->GetAt(0)->GetFineChan(), 11);
    EXPECT_TRUE(defn->GetAttributeValueLists().empty());
}

// Counts from a damaged file never outrun the bytes that are there.
TEST(DefinitionRecordTest, HugeCountsEndWithTheData)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Each case claims 0xFFFFFFFF items with little or no data behind them; the last cuts the
    // 6144-byte legacy table short at 100 bytes.
    const Case kCases[] = {
        {"lists", Record().U32(4).U32(0xFFFFFFFFu).Append(List(u"W", u"O"))},
        {"modes", Record().U32(4).U32(0).U32(0xFFFFFFFFu).Append(Mode(u"M", 0))},
        {"cells", Record().U32(4).U32(0).U32(1).U32(4).U32(0xFFFFFFFFu)},
        {"mode macros", Record().U32(4).U32(0).U32(1).U32(4).U32(0).U32(0xFFFFFFFFu).U32(0).U32(0)},
        {"sets", Record().U32(3).U32(0).U32(0xFFFFFFFFu).Append(PanSet(1))},
        {"legacy discrete list", Record().U32(2).Zeros(256 * 24).U32(0).U32(5).U32(0xFFFFFFFFu).U32(0)},
        {"truncated legacy table", Record().U32(2).Zeros(100)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        RecordStream stream(c.bytes);
        FixtureDefn defn;
        // Throwing CAF::XCAF and merely failing the stream both pass; what counts is that the
        // stream has failed and at most two modes were built.
        try {
            defn.Read(stream.In());
        } catch (const CAF::XCAF&) {
        }
        EXPECT_TRUE(stream.Failed());
        EXPECT_LE(defn.GetModeCount(), 2u);
    }
}

} // namespace
