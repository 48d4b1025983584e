/*
 * Tests mode definitions: the channel footprint worked out from their cells, the user type guessed
 * from the attribute types present, colour queries, hidden cells, defined channels, integrity
 * reports, copying and JSON. Mode builds a test mode by handing each new attribute set to the mode
 * and numbering channels across all cells. Report runs IntegrityCheck and returns the text it
 * wrote.
 */
#include "KSEngineBase/Fixture/FixtureDefn.h"
#include "KSEngineBase/Fixture/FixtureModeDefn.h"

#include "AttributeTypeIds.h"
#include "FixtureTestUtil.h"
#include "Support/CommaLocale.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

namespace {

using namespace fixture_test;
using lxe::FixtureAttribute;
using lxe::FixtureAttributes;
using lxe::FixtureCellDefn;
using lxe::FixtureMacro;
using lxe::FixtureModeDefn;
namespace UserType = lxe::FixtureUserType;
using jsonxx::cjj::XJson;

// Each cell given as the types of its 8-bit attributes, channels counted on
// through the whole mode.
std::unique_ptr<FixtureModeDefn> Mode(std::initializer_list<std::initializer_list<std::uint32_t>> cells)
{
    // The mode is named M and declares no channel count; each new set is passed to AddCell by
    // pointer.
    auto mode = std::make_unique<FixtureModeDefn>(CAF::String("M"), 0);
    // One counter serves the whole mode, so {{a, b}, {c}} puts a on 0, b on 1 and c on 2.
    unsigned short channel = 0;
    for (auto const& types : cells) {
        auto* set = new FixtureAttributes();
        for (std::uint32_t type : types)
            set->AddAttribute(type, channel++, CAF::String());
        mode->AddCell(set);
    }
    return mode;
}

// The pass flag comes back through the pointer, and the returned string is what IntegrityCheck
// wrote to the stream.
std::string Report(const FixtureModeDefn& mode, bool* passed)
{
    std::ostringstream report;
    *passed = mode.IntegrityCheck(report);
    return report.str();
}

TEST(ModeTest, ChannelFootprint)
{
    FixtureModeDefn empty;
    // A mode with no cells still reports one channel.
    EXPECT_EQ(empty.CalculateDMXChannels(), 1u);

    FixtureModeDefn noChannels;
    noChannels.AddCell(lxe::AttributeEntryArray{FixtureAttribute(kPan)});
    // An attribute built from its type alone also leaves the footprint at one.
    EXPECT_EQ(noChannels.CalculateDMXChannels(), 1u);

    FixtureModeDefn wide;
    wide.AddCell(new FixtureAttributes());
    auto* second = new FixtureAttributes();
    second->AddAttribute(kPan, 5, 6, CAF::String());
    wide.AddCell(second);
    // The footprint is the highest channel used plus one: channels 5 and 6 give 7, even though the
    // first cell is empty.
    EXPECT_EQ(wide.CalculateDMXChannels(), 7u);
    EXPECT_EQ(wide.GetEffectiveNumChannels(), 7u);
    // A declared count changes the effective count but not the calculated footprint.
    wide.SetNumChannels(24);
    EXPECT_EQ(wide.GetEffectiveNumChannels(), 24u);
    EXPECT_EQ(wide.CalculateDMXChannels(), 7u);

    FixtureModeDefn highest;
    highest.AddCell(lxe::AttributeEntryArray{FixtureAttribute(kPan, 65535)});
    // Channel 65535 gives 65536, so the footprint is not held in 16 bits.
    EXPECT_EQ(highest.CalculateDMXChannels(), 65536u);

    // A mode made from one set declares the set's footprint.
    auto* set = new FixtureAttributes();
    set->AddAttribute(kPan, 9, CAF::String());
    // Built from a set with no owner, the mode takes the set's footprint (channel 9 gives 10) and
    // an empty name.
    const FixtureModeDefn ofSet(nullptr, set);
    EXPECT_EQ(ofSet.GetNumChannels(), 10u);
    EXPECT_EQ(ofSet.GetCellCount(), 1u);
    EXPECT_EQ(Utf8(ofSet.GetName()), "");
}

TEST(ModeTest, DefaultType)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<FixtureModeDefn>()> build;
        std::uint16_t type;
    };
    // The cases show the precedence. Smoke wins over the laser axes. X, Y and Z with Fx make a
    // laser, and Fx alone an effect. Pan makes a moving head. RGB makes a wash even beside another
    // cell. Several cells otherwise make a multi-cell, and a lone intensity makes a spot.
    const Case kCases[] = {
        {"no cells", [] { return Mode({}); }, UserType::kDefault},
        {"smoke first",
         [] {
             return Mode({{kSmoke, kX, kY, kZ, kPan}});
         },
         UserType::kSmoke},
        {"laser",
         [] {
             return Mode({{kX, kY, kZ, kFx}});
         },
         UserType::kLaser},
        {"effect",
         [] {
             return Mode({{kFx, kPan}});
         },
         UserType::kEffect},
        {"moving",
         [] {
             return Mode({{kPan, kRed, kGreen, kBlue}});
         },
         UserType::kMoving},
        {"wash",
         [] {
             return Mode({{kRed, kGreen, kBlue}, {kIntensity}});
         },
         UserType::kWash},
        {"several cells",
         [] {
             return Mode({{kIntensity}, {kIntensity}});
         },
         UserType::kMultiCell},
        {"spot", [] { return Mode({{kIntensity}}); }, UserType::kSpot},
        {"nothing known", [] { return Mode({{kCyan}}); }, UserType::kDefault},
        {"one empty cell", [] { return Mode({{}}); }, UserType::kDefault},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.build()->getDefaultType(), c.type);
    }
}

TEST(ModeTest, ColourQueriesNeedOneCell)
{
    // Red, green and blue must all sit in one cell; spread over two cells, the mode has no RGB.
    // Their order inside the cell does not matter.
    EXPECT_FALSE(Mode({{kRed, kGreen}, {kBlue}})->HasRGB());
    EXPECT_TRUE(Mode({{kIntensity}, {kBlue, kGreen, kRed}})->HasRGB());
    EXPECT_TRUE(Mode({{kCyan, kMagenta, kYellow}})->HasCMY());
    EXPECT_FALSE(Mode({{kCyan, kMagenta}})->HasCMY());
    EXPECT_TRUE(Mode({{kRed}, {kIntensity}})->HasIntensity());
    EXPECT_FALSE(Mode({{kRed}})->HasIntensity());
    // Multi needs at least two cells, even if they are empty.
    EXPECT_FALSE(Mode({})->CanMulti());
    EXPECT_TRUE(Mode({{}, {}})->CanMulti());
}

TEST(ModeTest, HiddenCellsAndAttributes)
{
    auto mode = Mode({{kRed, kGreen}, {kIntensity}});
    EXPECT_FALSE(mode->HasHiddenCells());
    // GetCell counts from zero and returns null past the last cell.
    mode->GetCell(1)->SetHidden(true);
    EXPECT_TRUE(mode->HasHiddenCells());
    EXPECT_EQ(mode->GetTotalNumAttributes(), 3u);
    // Attributes come in cell order, so the second cell's intensity is last.
    const std::vector<FixtureAttribute*> all = mode->GetAllAttributes();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2]->GetType(), kIntensity);
    EXPECT_EQ(mode->GetCell(2), nullptr);
}

TEST(ModeTest, DefinedChannelsRefuseSharedChannels)
{
    EXPECT_EQ(Mode({{kRed, kGreen}, {kBlue}})->GetDefinedChannels(), (std::set<std::int32_t>{0, 1, 2}));
    FixtureModeDefn shared;
    shared.AddCell(lxe::AttributeEntryArray{FixtureAttribute(kRed, 0)});
    shared.AddCell(lxe::AttributeEntryArray{FixtureAttribute(kGreen, 0)});
    // Two cells on channel 0 trip an assertion, which this build throws as a std::string.
    EXPECT_THROW(shared.GetDefinedChannels(), std::string);
    try {
        shared.GetDefinedChannels();
    } catch (const std::string& text) {
        EXPECT_EQ(text, "ASSERT failed");
    }
}

TEST(ModeTest, IntegrityReports)
{
    bool passed = false;
    EXPECT_EQ(Report(*Mode({}), &passed), "Cell: 0 passed integrity check\r\n");
    EXPECT_TRUE(passed);

    // Channels here run from 0 to 4, so Pan on 4 falls outside a declared count of 4. The report
    // names the attribute first, then the cell count.
    auto declared = Mode({{kRed, kGreen}, {kBlue, kIntensity, kPan}});
    declared->SetNumChannels(4);
    EXPECT_EQ(Report(*declared, &passed), "DMX Offset Error: Pan\r\nCell: 2 failed integrity check\r\n");
    EXPECT_FALSE(passed);
    // A count of zero means none is declared, and the same cells then pass.
    declared->SetNumChannels(0);
    EXPECT_EQ(Report(*declared, &passed), "Cell: 2 passed integrity check\r\n");
    EXPECT_TRUE(passed);
}

// Reports read the same whatever the user's locale groups digits with.
TEST(ModeTest, ReportNumbersIgnoreTheLocale)
{
    // Switches to a locale that groups digits with commas, and skips the test where that locale is
    // not available.
    ks::test::ScopedLocale comma;
    KS_SKIP_UNLESS_ACTIVE(comma);
    FixtureModeDefn mode;
    auto* set = new FixtureAttributes();
    // A 16-bit pan on channels 1000 and 1001, then an attribute built from type 4000 alone, whose
    // channel lists as 65535.
    set->AddAttribute(kPan, 1000, 1001, CAF::String());
    set->AddAttribute(new FixtureAttribute(4000));
    mode.AddCell(set);
    // 999 more cells bring the count to 1000, which the report must print without a separator.
    for (int i = 1; i < 1000; ++i)
        mode.AddCell(new FixtureAttributes());
    bool passed = false;
    EXPECT_EQ(Report(mode, &passed),
              "Number of channels error: Attr4000\r\nCell: 1000 failed integrity check\r\n");
    EXPECT_EQ(set->GetDefinedAttrsStr(), "Pan(1000, 1001) Attr4000(65535) ");
}

TEST(ModeTest, CopyKeepsCellsAndMacrosWithoutOwner)
{
    lxe::FixtureDefn defn;
    auto* mode = Mode({{kRed}, {kGreen}}).release();
    mode->GetCell(1)->SetName("Second");
    FixtureMacro macro;
    macro.SetName("Open");
    mode->AddMacro(macro);
    defn.Add(mode);
    // Adding the mode to the definition makes the definition the owner of its cells' attribute
    // sets.
    ASSERT_EQ(mode->GetCell(0)->GetAttributeSet()->GetOwner(), &defn);

    // The copy compares equal and keeps names and macros, but drops every owner link, down to its
    // cells' sets.
    const FixtureModeDefn copy(*mode);
    EXPECT_EQ(copy, *mode);
    EXPECT_EQ(copy.GetOwner(), nullptr);
    EXPECT_EQ(copy.GetCell(1)->GetOwner(), nullptr);
    EXPECT_EQ(copy.GetCell(1)->GetAttributeSet()->GetOwner(), nullptr);
    EXPECT_EQ(Utf8(copy.GetCell(1)->GetName()), "Second");
    EXPECT_NE(copy.FindMacro(CAF::String("Open")), nullptr);
    EXPECT_EQ(Utf8(copy.GetName()), "M");
}

TEST(ModeTest, Json)
{
    auto mode = Mode({{kRed}, {kGreen}});
    mode->SetNumChannels(12);
    FixtureMacro macro;
    macro.SetName("Open");
    mode->AddMacro(macro);
    // The reading constructor is given a null definition as owner.
    EXPECT_EQ(JsonRoundTrip(*mode, static_cast<lxe::FixtureDefn*>(nullptr)), JsonText(*mode));

    struct Case {
        const char* name;
        const char* members;
        const char* modeName;
        unsigned channels;
    };
    // Only a text name is taken, otherwise the mode is Un-named. A numeric channel count is
    // truncated, and one given as text is ignored.
    const Case kCases[] = {
        {"no name", "", "Un-named", 0},
        {"name as number", R"(, "name": 5)", "Un-named", 0},
        {"named", R"(, "name": "Basic")", "Basic", 0},
        {"count truncated", R"(, "dmxchannels": 12.9)", "Un-named", 12},
        {"count as text ignored", R"(, "dmxchannels": "12")", "Un-named", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const FixtureModeDefn read(nullptr, Parse(std::string(R"({"compartments": [])") + c.members + "}"));
        EXPECT_EQ(Utf8(read.GetName()), c.modeName);
        EXPECT_EQ(read.GetNumChannels(), c.channels);
    }
    // Of two macros with the same name the later one wins, so the macro found has no states.
    const FixtureModeDefn twice(nullptr, Parse(R"({"compartments": [], "FixtureMacros": [
        {"Name": "Open", "AttrStates": [{"TypeName": "Pan", "Value": 1}]},
        {"Name": "Open", "AttrStates": []}]})"));
    ASSERT_NE(twice.FindMacro(CAF::String("Open")), nullptr);
    EXPECT_TRUE(twice.FindMacro(CAF::String("Open"))->GetStates().empty());

    // compartments is required and must be an array of objects, and macros must be objects. A
    // channel count of 1e30 throws rather than being clamped.
    const char* const kMalformed[] = {
        R"({"name": "x"})",
        R"({"compartments": {}})",
        R"({"compartments": [1]})",
        R"({"compartments": [], "FixtureMacros": [1]})",
        R"({"compartments": [], "dmxchannels": 1e30})",
    };
    for (const char* text : kMalformed) {
        SCOPED_TRACE(text);
        EXPECT_THROW(FixtureModeDefn(nullptr, Parse(text)), XJson);
    }
}

} // namespace
