// The editor's integrity check: its verdict and its report, byte for byte.

#include "FeTestUtil.h"

#include <gtest/gtest.h>

#include <functional>

using namespace fe_test;

namespace {

// The mode panel's sixteen default attributes: no channels at all.
std::vector<Fe::Attribute> DefaultAttributes()
{
    // Each is converted from an lxe::FixtureAttribute of that type. The report expects a
    // channel-count error and an undefined coarse line for every one of the sixteen.
    std::vector<Fe::Attribute> attributes;
    for (std::uint32_t type : {1, 41, 14, 15, 16, 87, 105, 106, 3, 4, 2, 8, 7, 82, 83, 84})
        attributes.push_back(Fe::Attribute(lxe::FixtureAttribute(lxe::AttributeType(type))));
    return attributes;
}

// Concatenates count copies of line; a count of zero or less gives an empty string.
std::string Repeat(std::string const& line, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += line;
    return text;
}

// The lines around one failing or passing mode 1 called "Basic".
std::string ModeReport(std::string const& body, bool pass)
{
    // The body sits between the header line and the line break before the verdict, so an empty
    // body leaves a blank line there.
    return "Checking Mode index: 1\r\n" + body + "\r\nMode 1 (Basic): " + (pass ? "Pass" : "Fail")
        + "\r\n\r\n";
}

// A one-channel type 2 attribute on channel 0 that has the given reference and no own ranges.
Fe::Attribute WheelAttribute(char const* wheelRef)
{
    Fe::Attribute attribute = Channels(2, 1, 0);
    attribute.mWheelRef = CAF::String(wheelRef);
    return attribute;
}

// build fills the fixture made by FixtureWithMode, report is the exact expected text, and pass is
// the verdict.
struct Case {
    const char* name;
    std::function<void(Fe::Fixture&)> build;
    std::string report;
    bool pass;
};

// Adds one cell per inner list to the first mode; an empty inner list gives a cell with no
// attributes.
void AddCells(Fe::Fixture& fixture, std::vector<std::vector<Fe::Attribute>> const& cells)
{
    for (auto const& attributes : cells)
        fixture.GetMode(0)->AddCell(CellOf(attributes));
}

} // namespace

// These three lines come in this order. With no modes, no mode section follows them.
TEST(FeIntegrityCheck, ANewFixtureLacksNameManufacturerAndModes)
{
    const Fe::Fixture fixture("ann@example.com");
    EXPECT_EQ(Report(fixture),
              "Fixture has no name!\r\nFixture has no manufacturer!\r\nFixture has no modes!\r\n");
    EXPECT_FALSE(fixture.IntegrityCheck());
}

TEST(FeIntegrityCheck, ReportsOfOneMode)
{
    const std::string cell1 = "\r\nCell: 1\r\n";
    const std::string cell2 = "\r\nCell: 2\r\n";
    const std::string beyond =
        "Attribute Course channel greater than availabe for mode's number of channels\r\n";
    // No fixture-level line appears in these rows, so FixtureWithMode supplies a name, a
    // manufacturer and a mode named Basic. Each attribute problem adds a line after its cell
    // heading, and any such line fails the mode.
    const Case kCases[] = {
        {"a valid mode",
         [](Fe::Fixture& f) {
             AddCells(f, {{Channels(1, 1, 0), Channels(3, 2, 1, 2)}});
         },
         ModeReport(cell1, true),
         true},
        {"a cell without attributes",
         [](Fe::Fixture& f) { AddCells(f, {{}}); },
         ModeReport(cell1 + "Cell has no attributes\r\n", false),
         false},
        {"no cells", [](Fe::Fixture&) {}, ModeReport("Mode has no cells!\r\n", false), false},
        {"the sixteen default attributes",
         [](Fe::Fixture& f) { AddCells(f, {DefaultAttributes()}); },
         // The colour wheel among them has neither ranges nor a wheel.
         ModeReport(cell1 + "Cell has undefined attributes\r\nCell has undefined wheels\r\n"
                        + Repeat("Attribute Number of Channels error\r\n", 16)
                        + Repeat("Attribute Course channel undefined (specified as 0)\r\n", 16),
                    false),
         false},
        {"a channel beyond the declared count",
         [](Fe::Fixture& f) {
             // A declared count of 4 covers channels 0 to 3, so coarse 4 is beyond it. The next
             // row shows the same channel passing with the automatic count.
             f.GetMode(0)->mNumChannels = 4;
             AddCells(f, {{Channels(1, 1, 4)}});
         },
         ModeReport(cell1 + beyond, false),
         false},
        {"the same channel with the automatic count",
         [](Fe::Fixture& f) { AddCells(f, {{Channels(1, 1, 4)}}); },
         ModeReport(cell1, true),
         true},
        {"channel 512 with the automatic count",
         [](Fe::Fixture& f) { AddCells(f, {{Channels(1, 1, 512)}}); },
         ModeReport(cell1 + beyond, false),
         false},
        {"channel 600 below a declared count of 1000",
         [](Fe::Fixture& f) {
             // A declared count above 512 is capped at 512, so channel 600 fails even under 1000.
             f.GetMode(0)->mNumChannels = 1000;
             AddCells(f, {{Channels(1, 1, 600)}});
         },
         ModeReport(cell1 + beyond, false),
         false},
        {"one channel in two cells",
         [](Fe::Fixture& f) {
             // Channel 0 used in two cells is reported once as an overlap, after both cell
             // headings.
             AddCells(f, {{Channels(1, 1, 0)}, {Channels(3, 1, 0)}});
         },
         ModeReport(cell1 + cell2 + "ERROR: Overlapping channels!\r\n", false),
         false},
        {"an overlap where a cell fails",
         [](Fe::Fixture& f) {
             // When the second cell also repeats a type, only the duplicate-type line appears and
             // the overlap goes unreported.
             AddCells(f, {{Channels(1, 1, 0)}, {Channels(3, 1, 0), Channels(3, 1, 1)}});
         },
         ModeReport(cell1 + cell2 + "Cell has multiple attributes with same type\r\n", false),
         false},
        {"a fine channel on its own coarse",
         [](Fe::Fixture& f) { AddCells(f, {{Channels(3, 2, 5, 5)}}); },
         ModeReport(cell1 + "ERROR: Overlapping channels!\r\n", false),
         false},
        {"a wheel attribute referring to a missing wheel",
         [](Fe::Fixture& f) { AddCells(f, {{WheelAttribute("Missing")}}); },
         ModeReport(cell1 + "Cell has undefined wheels\r\n", false),
         false},
        {"a wheel attribute referring to an existing wheel",
         [](Fe::Fixture& f) {
             f.Add(Wheel("Colours"));
             AddCells(f, {{WheelAttribute("Colours")}});
         },
         ModeReport(cell1, true),
         true},
        {"a wheel attribute with its own ranges",
         [](Fe::Fixture& f) {
             Fe::Attribute attribute = WheelAttribute("");
             attribute.mValues.mRanges.push_back(lxe::AttrValueRange(0, 9, CAF::String("Open")));
             AddCells(f, {{attribute}});
         },
         ModeReport(cell1, true),
         true},
        {"two pans and two tilts",
         [](Fe::Fixture& f) {
             // Two repeated types give the duplicate line twice, once per type.
             AddCells(f, {{Channels(4, 1, 0), Channels(3, 1, 1), Channels(4, 1, 2), Channels(3, 1, 3)}});
         },
         ModeReport(cell1 + Repeat("Cell has multiple attributes with same type\r\n", 2), false),
         false},
        {"a 16-bit attribute without a fine channel",
         [](Fe::Fixture& f) { AddCells(f, {{Channels(3, 2, 0)}}); },
         ModeReport(
             cell1 + "Cell has undefined attributes\r\nAttribute Fine channel undefined (specified as 0)\r\n",
             false),
         false},
        {"a channel below none",
         [](Fe::Fixture& f) { AddCells(f, {{Channels(3, 1, -5)}}); },
         ModeReport(
             cell1
                 + "Cell has undefined attributes\r\nAttribute Course channel undefined (specified as 0)\r\n",
             false),
         false},
        {"three channels",
         [](Fe::Fixture& f) {
             // Three channels is a count error for each attribute, and coarse 700 adds one beyond
             // line.
             AddCells(f, {{Channels(3, 3, 0, 1), Channels(4, 3, 700, 2)}});
         },
         ModeReport(cell1 + Repeat("Attribute Number of Channels error\r\n", 2) + beyond, false),
         false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Fe::Fixture> fixture = FixtureWithMode();
        c.build(*fixture);
        EXPECT_EQ(Report(*fixture), c.report);
        EXPECT_EQ(fixture->IntegrityCheck(), c.pass);
    }
}

// Modes are numbered from 1, and each gets a section even after another fails. The missing
// manufacturer is reported before them and fails the fixture on its own. The empty mode reports
// its empty name and missing cells; the copied mode passes.
TEST(FeIntegrityCheck, EveryModeIsReportedAndAnyFailureFails)
{
    std::unique_ptr<Fe::Fixture> fixture = FixtureWithMode();
    fixture->mManufacturer = CAF::String();
    fixture->GetMode(0)->AddCell(CellOf({Channels(1, 1, 0)}));
    fixture->mModes.Add(new Fe::Mode(CAF::String()));
    fixture->mModes.Add(new Fe::Mode(*fixture->GetMode(0)));

    EXPECT_EQ(Report(*fixture),
              "Fixture has no manufacturer!\r\n"
              "Checking Mode index: 1\r\n\r\nCell: 1\r\n\r\nMode 1 (Basic): Pass\r\n\r\n"
              "Checking Mode index: 2\r\nMode name is empty!\r\nMode has no cells!\r\n"
              "\r\nMode 2 (): Fail\r\n\r\n"
              "Checking Mode index: 3\r\n\r\nCell: 1\r\n\r\nMode 3 (Basic): Pass\r\n\r\n");
    EXPECT_FALSE(fixture->IntegrityCheck());
}

// Without a stream, IntegrityCheck gives the same verdict. A second cell on channel 0 turns it
// into a failure through the overlap.
TEST(FeIntegrityCheck, TheStreamlessVerdictWritesNothing)
{
    std::unique_ptr<Fe::Fixture> fixture = FixtureWithMode();
    fixture->GetMode(0)->AddCell(CellOf({Channels(1, 1, 0)}));
    EXPECT_TRUE(fixture->IntegrityCheck());
    fixture->GetMode(0)->AddCell(CellOf({Channels(1, 1, 0)}));
    EXPECT_FALSE(fixture->IntegrityCheck());
}

// A declared count wins even with a channel past it: 4 with channel 9 gives 4. Otherwise the limit
// is the highest channel plus one: 4 gives 5, fine 7 gives 8, and no channels give 0. Both are
// capped at 512, even an unsigned 4000000000.
TEST(FeIntegrityCheck, TheChannelLimitOfAMode)
{
    struct LimitCase {
        const char* name;
        unsigned declared;
        std::vector<Fe::Attribute> attributes;
        int limit;
    };
    const LimitCase kCases[] = {
        {"declared", 4, {Channels(1, 1, 9)}, 4},
        {"automatic", 0, {Channels(1, 1, 4)}, 5},
        {"automatic without channels", 0, {Fe::Attribute(1)}, 0},
        {"automatic, 16-bit", 0, {Channels(3, 2, 1, 7)}, 8},
        {"automatic beyond the universe", 0, {Channels(1, 1, 900)}, 512},
        {"declared beyond the universe", 4000000000u, {}, 512},
    };
    for (const LimitCase& c : kCases) {
        SCOPED_TRACE(c.name);
        Fe::Mode mode(CAF::String("Basic"));
        mode.mNumChannels = c.declared;
        mode.AddCell(CellOf(c.attributes));
        EXPECT_EQ(mode.GetChannelLimit(), c.limit);
    }
}

// Each repeated name gets one line, however many copies there are. The lines are sorted by name,
// so Colours comes before Gobos even though Gobos was added first. The mode still passes, but the
// fixture fails.
TEST(FeIntegrityCheck, WheelsOfOneNameFailTheFixture)
{
    std::unique_ptr<Fe::Fixture> fixture = FixtureWithMode();
    fixture->GetMode(0)->AddCell(CellOf({WheelAttribute("Gobos")}));
    for (char const* name : {"Gobos", "Colours", "Gobos", "Gobos", "Colours"})
        fixture->Add(Wheel(name));
    EXPECT_EQ(Report(*fixture),
              "Fixture has more than one wheel named Colours\r\n"
              "Fixture has more than one wheel named Gobos\r\n"
              + ModeReport("\r\nCell: 1\r\n", true));
    EXPECT_FALSE(fixture->IntegrityCheck());
}
