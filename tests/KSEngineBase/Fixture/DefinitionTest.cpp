/*
 * Tests of FixtureDefn, which keeps named attribute value lists and a series of modes whose cells
 * hold attribute sets that may refer to a list by name. A small example with two lists and two
 * one-cell modes feeds most tests. The tests check ownership after adding, and how list references
 * resolve. They also cover answers to out-of-range numbers, channel counts, lookup by name,
 * copying, equality and integrity reports. JSON reading is checked for round trips, duplicate list
 * names, the legacy "Modes" key and malformed input, which throws XJson.
 */
#include "KSEngineBase/Fixture/FixtureDefn.h"

#include "AttributeTypeIds.h"
#include "FixtureTestUtil.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace fixture_test;
using jsonxx::cjj::XJson;
using lxe::AttributeValuesList;
using lxe::AttrValueRange;
using lxe::FixtureAttribute;
using lxe::FixtureAttributes;
using lxe::FixtureDefn;
using lxe::FixtureModeDefn;

// Builds a one-entry list under name whose single range covers DMX values 0 to 9, with slot as its
// description.
AttributeValuesList Wheel(const char* name, const char* slot)
{
    AttributeValuesList wheel;
    wheel.SetName(name);
    wheel.Add(AttrValueRange(0, 9, CAF::String(slot)));
    return wheel;
}

// A mode of one cell; the gobo attribute refers to the wheel "Gobos".
FixtureModeDefn* GoboMode(const char* name, unsigned short goboChannel)
{
    // Returns raw pointers that Example hands to FixtureDefn::Add; AddingMakesTheDefinitionOwner
    // shows that the definition then reports itself as owner of the mode, its cell and the cell's
    // attribute set.
    auto* mode = new FixtureModeDefn(CAF::String(name), 0);
    auto* set = new FixtureAttributes();
    set->AddAttribute(kIntensity, 0, CAF::String("Dim"));
    // The gobo sits on goboChannel, which GetAttributeDefn reports as mFineOrSingleChannel;
    // ChannelCountsAndModes expects 2 channels for goboChannel 1 and 3 channels for goboChannel 2.
    set->AddAttribute(
        new FixtureAttribute(kGobo, 1, goboChannel, 0, CAF::String("G"), 0, 255, CAF::String("Gobos")));
    mode->AddCell(set);
    return mode;
}

// Lists are added before the modes; "Basic" puts the gobo on channel 1 and "Extended" puts it on
// channel 2, which gives the two modes different channel counts.
std::unique_ptr<FixtureDefn> Example()
{
    auto defn = std::make_unique<FixtureDefn>();
    defn->Add(Wheel("Gobos", "Open"));
    defn->Add(Wheel("Colours", "White"));
    defn->Add(GoboMode("Basic", 1));
    defn->Add(GoboMode("Extended", 2));
    return defn;
}

// Runs IntegrityCheck into a string stream, passes its verdict out through passed and returns the
// report text.
std::string Report(const FixtureDefn& defn, bool* passed)
{
    std::ostringstream report;
    *passed = defn.IntegrityCheck(report);
    return report.str();
}

TEST(DefinitionTest, AddingMakesTheDefinitionOwner)
{
    const auto defn = Example();
    ASSERT_EQ(defn->GetModeCount(), 2u);
    FixtureModeDefn const* mode = defn->GetMode(1);
    EXPECT_EQ(mode->GetOwner(), defn.get());
    EXPECT_EQ(mode->GetCell(0)->GetOwner(), defn.get());
    EXPECT_EQ(mode->GetCell(0)->GetAttributeSet()->GetOwner(), defn.get());
    // The gobo attribute's list pointer is the very list the definition holds under "Gobos", so
    // the reference by name points at the definition's own list.
    EXPECT_EQ(defn->GetAttributes(1, 0)->GetAttr(kGobo)->GetAttributeValues(),
              defn->LookupAttributeValues(CAF::String("Gobos")));
    // GetAttributeValues returns a list by value, and that list shares its body with the stored
    // one.
    EXPECT_TRUE(defn->GetAttributeValues(0, 0, kGobo)
                    .SharesBodyWith(*defn->LookupAttributeValues(CAF::String("Gobos"))));
}

TEST(DefinitionTest, NumbersOutOfRangeGiveNothing)
{
    const auto defn = Example();
    // mDmxHi starts at 5 so the test can see that failing lookups leave the structure untouched.
    AttributeDefnStruct structure;
    structure.mDmxHi = 5;
    EXPECT_EQ(defn->GetMode(2), nullptr);
    EXPECT_EQ(defn->GetAttributes(2, 0), nullptr);
    EXPECT_EQ(defn->GetAttributes(0, 1), nullptr);
    // An out-of-range cell gives an empty value list with a count of 0, not a null.
    EXPECT_EQ(defn->GetAttributeValues(0, 7, kGobo).GetCount(), 0u);
    EXPECT_FALSE(defn->GetAttributeDefn(9, 0, kGobo, &structure));
    // A lookup fails both for a mode out of range and for an attribute type the cell lacks, such
    // as kRed.
    EXPECT_FALSE(defn->GetAttributeDefn(0, 0, kRed, &structure));
    EXPECT_EQ(structure.mDmxHi, 5);
    EXPECT_TRUE(defn->GetAttributeDefn(0, 0, kGobo, &structure));
    EXPECT_EQ(structure.mFineOrSingleChannel, 1);
    EXPECT_EQ(defn->GetNumDmxChannels(2), 0u);
    EXPECT_EQ(defn->GetMacro(2, CAF::String("x")), nullptr);
}

TEST(DefinitionTest, ChannelCountsAndModes)
{
    auto defn = Example();
    EXPECT_EQ(defn->GetNumDmxChannels(0), 2u);
    EXPECT_EQ(defn->GetNumDmxChannels(1), 3u);
    // A channel count set on the mode overrides the one derived from its attributes, so 3 becomes
    // 24.
    defn->GetMode(1)->SetNumChannels(24);
    EXPECT_EQ(defn->GetNumDmxChannels(1), 24u);
    // Removing mode 0 shifts "Extended" down to index 0.
    defn->RemoveMode(0);
    ASSERT_EQ(defn->GetModeCount(), 1u);
    EXPECT_EQ(Utf8(defn->GetMode(0)->GetName()), "Extended");

    // Building from bare entries gives one mode of one cell; with pan on channel 7 the mode spans
    // channels 0 to 7, so 8.
    const FixtureDefn fromEntries(
        lxe::AttributeEntryArray{FixtureAttribute(kPan, 7), FixtureAttribute(kRed, 2)});
    ASSERT_EQ(fromEntries.GetModeCount(), 1u);
    EXPECT_EQ(fromEntries.GetMode(0)->GetNumChannels(), 8u);
    EXPECT_EQ(fromEntries.GetAttributes(0, 0)->GetCount(), 2u);
    // A cell built this way reports no owner, unlike the cells added through Add.
    EXPECT_EQ(fromEntries.GetAttributes(0, 0)->GetOwner(), nullptr);
}

TEST(DefinitionTest, ValueListsByName)
{
    auto defn = Example();
    // Names come back sorted, with "Colours" before "Gobos", although "Gobos" was added first.
    EXPECT_EQ(defn->GetAttributeValueListNames(), (std::vector<CAF::String>{"Colours", "Gobos"}));
    EXPECT_EQ(Utf8(defn->GetAttributeValueListNameAt(0)), "Colours");
    EXPECT_EQ(Utf8(defn->GetAttributeValueListNameAt(1)), "Gobos");
    // Indices past either end, 2 or -1, give an empty name.
    EXPECT_EQ(Utf8(defn->GetAttributeValueListNameAt(2)), "");
    EXPECT_EQ(Utf8(defn->GetAttributeValueListNameAt(-1)), "");
    // Adding a list under an existing name replaces it: there are still two lists, and "Gobos" now
    // describes "Replaced".
    defn->Add(Wheel("Gobos", "Replaced"));
    EXPECT_EQ(defn->GetAttributeValueLists().size(), 2u);
    EXPECT_EQ(Utf8(defn->LookupAttributeValues(CAF::String("Gobos"))->GetAt(0).GetDescription()), "Replaced");
    // Lookup by name is case-sensitive.
    EXPECT_EQ(defn->LookupAttributeValues(CAF::String("gobos")), nullptr);

    FixtureDefn other;
    // Lists handed to another definition share their bodies with the source.
    other.SetAttributeValueLists(defn->GetAttributeValueLists());
    EXPECT_TRUE(other.LookupAttributeValues(CAF::String("Colours"))
                    ->SharesBodyWith(*defn->LookupAttributeValues(CAF::String("Colours"))));
}

// A file may hold lists of one name: reading keeps them all, the later one
// answers a lookup, and Add still replaces every one of its name.
TEST(DefinitionTest, ListsOfOneNameAreAllKept)
{
    FixtureDefn defn;
    defn.FromJson(Parse(R"({"Attributes": [
        {"Name": "W", "Values": [{"DmxLo": 0, "DmxHi": 9, "Description": "first"}]},
        {"Name": "A", "Values": []},
        {"Name": "W", "Values": [{"DmxLo": 0, "DmxHi": 9, "Description": "second"}]}],
        "Modes1": []})"));
    // Names are sorted with duplicates kept, so "A" comes first although it was read second.
    EXPECT_EQ(defn.GetAttributeValueListNames(), (std::vector<CAF::String>{"A", "W", "W"}));
    EXPECT_EQ(Utf8(defn.GetAttributeValueListNameAt(2)), "W");
    // Both the member lookup and the static FindList answer with the later of the two "W" lists.
    EXPECT_EQ(Utf8(defn.LookupAttributeValues(CAF::String("W"))->GetAt(0).GetDescription()), "second");
    EXPECT_EQ(Utf8(FixtureDefn::FindList(defn.GetAttributeValueLists(), CAF::String("W"))
                       ->GetAt(0)
                       .GetDescription()),
              "second");
    EXPECT_EQ(FixtureDefn::FindList(defn.GetAttributeValueLists(), CAF::String("B")), nullptr);

    const std::string text = JsonText(defn);
    FixtureDefn back;
    back.FromJson(Parse(text));
    // The round trip keeps both "W" lists, so the read definition equals the source and writes
    // identical text with three entries.
    EXPECT_EQ(back, defn);
    EXPECT_EQ(JsonText(back), text);
    EXPECT_EQ(Parse(text).get<jsonxx::Array>("Attributes").size(), 3u);
    // Equality follows the order of lists of one name.
    FixtureDefn reversed;
    // Append, unlike Add, leaves earlier lists of the same name in place, so reversed ends up with
    // both "W" lists in the opposite order.
    reversed.Append(*defn.LookupAttributeValues(CAF::String("A")));
    reversed.Append(Wheel("W", "second"));
    reversed.Append(Wheel("W", "first"));
    EXPECT_NE(reversed, defn);

    // Add drops every "W" list, both read ones included, before adding its own.
    defn.Add(Wheel("W", "replaced"));
    EXPECT_EQ(defn.GetAttributeValueListNames(), (std::vector<CAF::String>{"A", "W"}));
    EXPECT_EQ(Utf8(defn.LookupAttributeValues(CAF::String("W"))->GetAt(0).GetDescription()), "replaced");
}

TEST(DefinitionTest, CopyIsIndependent)
{
    const auto defn = Example();
    FixtureDefn copy(*defn);
    EXPECT_EQ(copy, *defn);
    // The copy's modes and attribute sets report the copy as owner, and its references point at
    // the copy's own lists, not the source's.
    EXPECT_EQ(copy.GetMode(0)->GetOwner(), &copy);
    EXPECT_EQ(copy.GetAttributes(0, 0)->GetOwner(), &copy);
    EXPECT_EQ(copy.GetAttributes(0, 0)->GetAttr(kGobo)->GetAttributeValues(),
              copy.LookupAttributeValues(CAF::String("Gobos")));
    // The lists are shared until one copy changes its own.
    EXPECT_TRUE(copy.LookupAttributeValues(CAF::String("Gobos"))
                    ->SharesBodyWith(*defn->LookupAttributeValues(CAF::String("Gobos"))));
    // Writing to the copy's list gives it a body of its own: the source keeps 1 range, the copy
    // has 2, and the two definitions no longer compare equal.
    copy.LookupAttributeValues(CAF::String("Gobos"))->Add(AttrValueRange(10, 19, CAF::String("Star")));
    EXPECT_EQ(defn->LookupAttributeValues(CAF::String("Gobos"))->GetCount(), 1u);
    EXPECT_EQ(copy.LookupAttributeValues(CAF::String("Gobos"))->GetCount(), 2u);
    EXPECT_NE(copy, *defn);
}

TEST(DefinitionTest, Equality)
{
    const auto defn = Example();
    auto otherList = Example();
    // A list replaced under the same name but with different content makes the definitions differ.
    otherList->Add(Wheel("Colours", "Red"));
    EXPECT_NE(*otherList, *defn);
    auto moreLists = Example();
    moreLists->Add(Wheel("Prisms", "Off"));
    EXPECT_NE(*moreLists, *defn);
    auto otherMode = Example();
    otherMode->RemoveMode(1);
    // Mode 1 rebuilt with the gobo on channel 5 instead of 2 makes the definitions differ.
    otherMode->Add(GoboMode("Extended", 5));
    EXPECT_NE(*otherMode, *defn);
    auto renamed = Example();
    // Mode names take no part in equality, so a renamed mode still compares equal.
    renamed->GetMode(0)->SetName("Other name");
    EXPECT_EQ(*renamed, *defn);
}

TEST(DefinitionTest, IntegrityReports)
{
    bool passed = false;
    // An empty definition passes with only the header line; every line of the report ends in
    // "\r\n".
    EXPECT_EQ(Report(FixtureDefn(), &passed), "Integrity check: \r\n");
    EXPECT_TRUE(passed);

    auto defn = Example();
    // With mode 0 cut to one channel, its gobo on channel 1 lies outside, which gives a DMX offset
    // error. The report numbers modes from 0 but cells from 1, and one failing mode makes the
    // whole check fail.
    defn->GetMode(0)->SetNumChannels(1);
    EXPECT_EQ(Report(*defn, &passed),
              "Integrity check: \r\n"
              "Mode: 0\r\n"
              "DMX Offset Error: Gobo\r\n"
              "Cell: 1 failed integrity check\r\n"
              "Mode: 1\r\n"
              "Cell: 1 passed integrity check\r\n");
    EXPECT_FALSE(passed);
}

TEST(DefinitionTest, JsonRoundTrip)
{
    const auto defn = Example();
    const std::string text = JsonText(*defn);
    FixtureDefn back;
    back.FromJson(Parse(text));
    // Writing, reading and writing again yields identical text.
    EXPECT_EQ(JsonText(back), text);
    ASSERT_EQ(back.GetModeCount(), 2u);
    // References read from JSON resolve to the lists read before the modes.
    EXPECT_TRUE(back.GetAttributes(1, 0)->GetAttr(kGobo)->GetOwnValues().SharesBodyWith(
        *back.LookupAttributeValues(CAF::String("Gobos"))));
    const jsonxx::Object json = Parse(text);
    // Modes are written under "Modes1" only; no "Modes" key appears.
    EXPECT_FALSE(json.has<jsonxx::Array>("Modes"));
    EXPECT_EQ(json.get<jsonxx::Array>("Attributes").size(), 2u);
}

TEST(DefinitionTest, LegacyJsonModes)
{
    FixtureDefn defn;
    // When "Modes" is an array it is used in place of "Modes1", so one mode results although
    // "Modes1" lists two. Its Course and Fine of 4 span channels 0 to 4, hence 5 channels.
    defn.FromJson(Parse(R"({"Attributes": [{"Name": "W", "Values": []}, {"Name": "W", "Values": [
                                {"DmxLo": 0, "DmxHi": 1, "Description": "later"}]}],
        "Modes": [{"Name": "", "Attributes": [{"Type": 3, "NumberChans": 1, "Course": 4, "Fine": 4}]}],
        "Modes1": [{"compartments": []}, {"compartments": []}]})"));
    ASSERT_EQ(defn.GetModeCount(), 1u);
    EXPECT_EQ(defn.GetMode(0)->GetNumChannels(), 5u);
    EXPECT_EQ(Utf8(defn.GetMode(0)->GetName()), "");
    EXPECT_EQ(defn.GetAttributes(0, 0)->GetOwner(), &defn);
    // Of the two "W" lists, lookup answers with the later one, which has one range.
    EXPECT_EQ(defn.LookupAttributeValues(CAF::String("W"))->GetCount(), 1u);

    FixtureDefn modes1;
    // A "Modes" that is not an array is passed over and "Modes1" is read instead; its nameless
    // mode is called "Un-named".
    modes1.FromJson(Parse(R"({"Attributes": [], "Modes": 3, "Modes1": [{"compartments": []}]})"));
    EXPECT_EQ(modes1.GetModeCount(), 1u);
    EXPECT_EQ(Utf8(modes1.GetMode(0)->GetName()), "Un-named");

    // Each text lacks a required part or gives it the wrong shape: no "Attributes", an object or a
    // number where an array or an object belongs, no "Modes1", or a mode entry that is not an
    // object.
    const char* const kMalformed[] = {
        R"({"Modes1": []})",
        R"({"Attributes": {}, "Modes1": []})",
        R"({"Attributes": [1], "Modes1": []})",
        R"({"Attributes": []})",
        R"({"Attributes": [], "Modes1": {}})",
        R"({"Attributes": [], "Modes1": [[]]})",
        R"({"Attributes": [], "Modes": [1]})",
    };
    for (const char* text : kMalformed) {
        SCOPED_TRACE(text);
        // Each case reads into a fresh definition.
        FixtureDefn failed;
        EXPECT_THROW(failed.FromJson(Parse(text)), XJson);
    }
}

} // namespace
