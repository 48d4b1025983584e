/*
 * Tests FixtureCellDefn: the capability flags derived from its attribute types and name, equality
 * and copying, and JSON reading and writing. The Cell helper builds an owner-less cell whose
 * attributes sit on consecutive channels. The JSON cases show that a name containing "master" in
 * any letter case hides the cell regardless of the hidden flag, and that members of the wrong kind
 * are ignored.
 */
#include "KSEngineBase/Fixture/FixtureCellDefn.h"

#include "AttributeTypeIds.h"
#include "FixtureTestUtil.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using namespace fixture_test;
using jsonxx::cjj::XJson;
using lxe::FixtureAttribute;
using lxe::FixtureCellDefn;

// A cell holding one attribute of each given type on channels 0, 1, ...
std::unique_ptr<FixtureCellDefn> Cell(const char* name, std::initializer_list<std::uint32_t> types)
{
    auto cell = std::make_unique<FixtureCellDefn>(nullptr, CAF::String(name));
    // The channel starts at 0 and goes up by one per type, so no add is refused for a channel
    // clash.
    unsigned short channel = 0;
    for (std::uint32_t type : types)
        cell->GetAttributeSet()->AddAttribute(type, channel++, CAF::String());
    return cell;
}

TEST(CellTest, Capabilities)
{
    struct Case {
        const char* name;
        const char* cellName;
        std::initializer_list<std::uint32_t> types;
        bool wash, move, spot, fx, strobe, smoke, laser;
    };
    // Wash needs red, green and blue together, or white, or UV, and each of these also gives spot
    // and strobe. Intensity gives spot and strobe without wash. Pan or tilt gives move. FX comes
    // from either FX type or a name containing "FXLight". Laser comes from X, Y and Z together or
    // a name containing "Laser".
    const Case kCases[] = {
        {"nothing", "", {}, false, false, false, false, false, false, false},
        {"red and green only", "", {kRed, kGreen}, false, false, false, false, false, false, false},
        {"red green blue", "", {kRed, kGreen, kBlue}, true, false, true, false, true, false, false},
        {"white", "", {kWhite}, true, false, true, false, true, false, false},
        {"uv", "", {kUV}, true, false, true, false, true, false, false},
        {"intensity", "", {kIntensity}, false, false, true, false, true, false, false},
        {"tilt", "", {kTilt}, false, true, false, false, false, false, false},
        {"pan", "", {kPan}, false, true, false, false, false, false, false},
        {"fx3", "", {kFx3}, false, false, false, true, false, false, false},
        {"fx", "", {kFx}, false, false, false, true, false, false, false},
        {"fx light by name", "Big FXLight", {}, false, false, false, true, false, false, false},
        {"strobe", "", {kStrobe}, false, false, false, false, true, false, false},
        {"smoke", "", {kSmoke}, false, false, false, false, false, true, false},
        {"x y z", "", {kX, kY, kZ}, false, false, false, false, false, false, true},
        {"x and y only", "Beam", {kX, kY}, false, false, false, false, false, false, false},
        {"laser by name", "Laser 1", {}, false, false, false, false, false, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const auto cell = Cell(c.cellName, c.types);
        EXPECT_EQ(cell->CanWash(), c.wash);
        EXPECT_EQ(cell->CanMove(), c.move);
        EXPECT_EQ(cell->CanSpot(), c.spot);
        EXPECT_EQ(cell->CanFX(), c.fx);
        EXPECT_EQ(cell->CanStrobe(), c.strobe);
        EXPECT_EQ(cell->CanSmoke(), c.smoke);
        EXPECT_EQ(cell->CanLaser(), c.laser);
    }
    // The name match against the type name is case-sensitive: "Pan" matches, "pan" does not.
    EXPECT_TRUE(Cell("", {kPan})->HasAttribute(CAF::String("Pan")));
    EXPECT_FALSE(Cell("", {kPan})->HasAttribute(CAF::String("pan")));
}

TEST(CellTest, EqualityIgnoresNameAndHiddenFlag)
{
    const auto a = Cell("A", {kRed});
    const auto b = Cell("B", {kRed});
    b->SetHidden(true);
    // a and b differ only in name and hidden flag and still compare equal.
    EXPECT_EQ(*a, *b);
    EXPECT_NE(*a, *Cell("A", {kGreen}));
    // The copy keeps the name and hidden flag but drops the owner.
    const FixtureCellDefn copy(*b);
    EXPECT_EQ(copy, *a);
    EXPECT_EQ(Utf8(copy.GetName()), "B");
    EXPECT_TRUE(copy.IsHidden());
    EXPECT_EQ(copy.GetOwner(), nullptr);
}

TEST(CellTest, JsonHidesMasterCells)
{
    struct Case {
        const char* name;
        const char* members;
        const char* cellName;
        bool hidden;
    };
    // Both "MASTER" and "Master dimmer" force hidden even against a false flag. A numeric name or
    // flag is ignored.
    const Case kCases[] = {
        {"no name, no flag", "", "", false},
        {"hidden flag", R"(, "hidden": true)", "", true},
        {"master overrides flag", R"(, "cellname": "MASTER", "hidden": false)", "MASTER", true},
        {"master in any case", R"(, "cellname": "Master dimmer")", "Master dimmer", true},
        {"plain name", R"(, "cellname": "Pixel 1", "hidden": false)", "Pixel 1", false},
        {"name as number ignored", R"(, "cellname": 4)", "", false},
        {"flag as number ignored", R"(, "hidden": 1)", "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The cell's attributes go under a lowercase "attributes" key in attribute-set form, and
        // the optional members are appended after it.
        const FixtureCellDefn cell(
            nullptr,
            Parse(std::string(R"({"attributes": {"Name": "", "Attributes": []})") + c.members + "}"));
        EXPECT_EQ(Utf8(cell.GetName()), c.cellName);
        EXPECT_EQ(cell.IsHidden(), c.hidden);
    }
    // A missing attributes member, or one given as an array, throws.
    EXPECT_THROW(FixtureCellDefn(nullptr, Parse(R"({"cellname": "x"})")), XJson);
    EXPECT_THROW(FixtureCellDefn(nullptr, Parse(R"({"attributes": []})")), XJson);
}

TEST(CellTest, JsonRoundTrip)
{
    const auto cell = Cell("Pixel", {kRed, kGreen, kBlue});
    cell->SetHidden(true);
    // The null owner is given as a FixtureDefn pointer.
    EXPECT_EQ(JsonRoundTrip(*cell, static_cast<lxe::FixtureDefn*>(nullptr)), JsonText(*cell));
    const jsonxx::Object json = Parse(JsonText(*cell));
    // Written members use the lowercase keys "hidden" and "cellname".
    EXPECT_TRUE(json.get<jsonxx::Boolean>("hidden"));
    EXPECT_EQ(json.get<jsonxx::String>("cellname"), "Pixel");
}

} // namespace
