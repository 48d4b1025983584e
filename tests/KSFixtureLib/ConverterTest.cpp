// The CEF converter's strategies on hand-written fixtures: the attributes,
// cells, value lists, macros and report each one produces, and the faults.

#include "CefFixtureTestUtil.h"
#include "CefTestUtil.h"

#include "KSFixtureLib/CefFault.h"
#include "KSFixtureLib/CefFixtureConverter.h"
#include "Support/AllocationCount.h"

#include <memory>
#include <sstream>

namespace {

using namespace cef_test;

struct Converted {
    std::unique_ptr<lxe::FixtureClass> fixtureClass;
    std::string report;
    std::string fault;
};

// Parses the fixture into a local document and runs one converter over its root element. Faults
// thrown as std::string are caught, so a failing fixture gives a null class and a non-empty fault
// instead of ending the test. Exceptions of any other type are not caught here and reach gtest.
Converted Convert(QString const& fixture)
{
    Converted result;
    QDomDocument document;
    QDomElement element = Parse(document, fixture);
    std::ostringstream report;
    try {
        lxe::CefFixtureConverter converter(element, report);
        // CreateClass hands back a raw pointer, which reset takes over. If it throws, fixtureClass
        // stays null. It can also return null without throwing, as NoModeGivesNoClassAndNoReport
        // shows.
        result.fixtureClass.reset(converter.CreateClass());
    } catch (std::string const& text) {
        result.fault = text;
    }
    // Read after the try block, so text written to the report before a fault is still returned.
    // Tests compare this text exactly, including its \r\n line ends.
    result.report = report.str();
    return result;
}

// "name[hidden]: attributes" per cell, cells joined by " | ".
std::string Cells(lxe::FixtureModeDefn const& mode)
{
    // For a mode with one unnamed, visible cell holding Red at offset 0, the result is ": Red(0)
    // "; the trailing space is in the expected strings. A mode with no cells gives "", as the "no
    // channels: no cell" case expects.
    std::string text;
    for (unsigned int i = 0; i < mode.GetCellCount(); ++i) {
        lxe::FixtureCellDefn const& cell = *mode.GetCell(i);
        // The separator is added only when i is non-zero, so there is none before the first cell.
        // Cells of a multi-cell mode then read "A  | B", with the attribute string's own trailing
        // space before the bar.
        text += (i ? " | " : "") + cell.GetName().utf8StdString() + (cell.IsHidden() ? "[hidden]" : "") + ": "
            + cell.GetAttributeSet()->GetDefinedAttrsStr();
    }
    return text;
}

// This uses EXPECT, not ASSERT, so a wrong mode count is recorded but GetMode(0) is still read.
// Callers must already know that fixtureClass is non-null, because it is dereferenced here.
lxe::FixtureModeDefn const& OnlyMode(Converted const& converted)
{
    EXPECT_EQ(converted.fixtureClass->mDefn.GetModeCount(), 1u);
    return *converted.fixtureClass->mDefn.GetMode(0);
}

// The single command spans the whole range 0 to 255, so the channel's type depends on that one
// command name.
QString Simple(QString const& name, QString const& command, QString const& attributes = {})
{
    return Channel(name, Command(command, 0, 255), attributes);
}

// The declared count is passed through to Mode unchanged. The "declared count differs" case passes
// 3 for two channels and expects a fault.
QString SingleCell(QStringList const& channels, int declared = -1, QString const& aperture = Aperture())
{
    return Fixture(aperture + Mode(QStringLiteral("Standard"), channels, declared));
}

// When no class was built, this returns the fault text, so a failed conversion shows its fault
// inside the cell comparison as well as in the EXPECT on fault.
std::string SingleCellAttributes(QStringList const& channels)
{
    Converted const converted = Convert(SingleCell(channels));
    EXPECT_EQ(converted.fault, "");
    return converted.fixtureClass ? Cells(OnlyMode(converted)) : converted.fault;
}

QString const kRed = QStringLiteral("SetRedLightLevel");
QString const kGreen = QStringLiteral("SetGreenLightLevel");
QString const kBlue = QStringLiteral("SetBlueLightLevel");
QString const kWhite = QStringLiteral("SetWhiteLightLevel");
QString const kIntensity = QStringLiteral("SetLightIntensityLevel");

// The numbers in parentheses are channel offsets in mode order. Channels that get no named
// attribute come last, as "Attribute n" counted from 1.
TEST(ConverterTest, SingleCellColourAndIntensityRules)
{
    struct Case {
        char const* name;
        QStringList channels;
        std::string cells;
    };
    // In "red and green on one channel", offset 0 carries two colour commands, so it is left over
    // and listed after Blue(1). White is named Intensity when there is no intensity channel, and
    // stays White beside one. For the 16-bit pair the LSB comes first, yet the single attribute is
    // named from the MSB's command and lists the MSB's offset 1 before the LSB's 0. Repeated focus
    // or reset channels get a "2" suffix, and a third reset is left over. Reset is matched by name
    // without regard to case.
    Case const cases[] = {
        {"red green blue white",
         {Simple("R", kRed), Simple("G", kGreen), Simple("B", kBlue), Simple("W", kWhite)},
         ": Red(0) Green(1) Blue(2) White(3) "},
        {"white serves as intensity", {Simple("W", kWhite), Simple("B", kBlue)}, ": Intensity(0) Blue(1) "},
        {"intensity and white", {Simple("I", kIntensity), Simple("W", kWhite)}, ": Intensity(0) White(1) "},
        {"red and green on one channel are left over",
         {Channel("RG", Command(kRed, 0, 127) + Command(kGreen, 128, 255)), Simple("B", kBlue)},
         ": Blue(1) Attribute 1(0) "},
        {"two red channels are left over",
         {Simple("R1", kRed), Simple("R2", kRed)},
         ": Attribute 1(0) Attribute 2(1) "},
        {"cmy, pan and tilt",
         {Simple("C", "SetCyanFlagLevel"),
          Simple("M", "SetMagentaFlagLevel"),
          Simple("Y", "SetYellowFlagLevel"),
          Simple("P", "Pan"),
          Simple("T", "Tilt")},
         ": Cyan(0) Magenta(1) Yellow(2) Pan(3) Tilt(4) "},
        {"16-bit pair named after the coarse channel",
         {Channel("Dim fine", QString(), R"(Type="16BitLsb" OsbChannelIndex="2")"),
          Simple("Dim", kIntensity, R"(Type="16BitMsb" OsbChannelIndex="1")")},
         ": Intensity(1, 0) "},
        {"focus channels in offset order",
         {Simple("F1", "SetFocusLevel"), Simple("X", "Unknown"), Simple("F2", "SetFocusMode")},
         ": Focus(0) Focus2(2) Attribute 1(1) "},
        {"reset by name",
         {Simple("reset", "Unknown"), Simple("Reset", "Unknown"), Simple("RESET", "Unknown")},
         ": Reset(0) Reset2(1) Attribute 1(2) "},
        {"channel without commands",
         {Simple("I", kIntensity), Channel("Spare", QString())},
         ": Intensity(0) Attribute 1(1) "},
    };
    // All cases share one EXPECT, so SCOPED_TRACE labels each failure with its case name.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SingleCellAttributes(c.channels), c.cells);
    }
}

TEST(ConverterTest, SingleCellFaults)
{
    // Each channel has no commands, so every one is left over as a user attribute. With 29 the
    // conversion succeeds and with 30 it faults, so the limit lies between the two.
    auto const user = [](int count) {
        QStringList channels;
        for (int i = 0; i < count; ++i)
            channels << Channel(QStringLiteral("U%1").arg(i), QString());
        return SingleCell(channels);
    };
    QStringList five;
    for (int i = 0; i < 5; ++i)
        five << Simple(QStringLiteral("F%1").arg(i), "SetFocusLevel");
    struct Case {
        char const* name;
        QString fixture;
        std::string fault;
    };
    // An empty expected fault means the conversion must succeed. A lone intensity channel faults
    // here, while a lone white channel converts in OneWhiteChannelBecomesIntensity. A 16-bit MSB
    // fails both with no OsbChannelIndex and with an index (9) beyond the two-channel mode.
    Case const cases[] = {
        {"29 user channels", user(29), ""},
        {"30 user channels", user(30), lxe::kCefAssertFailed},
        {"five focus channels", SingleCell(five), lxe::kCefAssertFailed},
        {"declared count differs",
         SingleCell({Simple("R", kRed), Simple("G", kGreen)}, 3),
         lxe::kCefAssertFailed},
        {"16-bit without partner",
         SingleCell({Simple("P", "Pan", R"(Type="16BitMsb")"), Simple("B", kBlue)}),
         lxe::kCefAssertFailed},
        {"partner beyond the mode",
         SingleCell({Simple("P", "Pan", R"(Type="16BitMsb" OsbChannelIndex="9")"), Simple("B", kBlue)}),
         lxe::kCefAssertFailed},
        {"two strobe channels",
         SingleCell({Simple("S1", "SetShutterStrobe", R"(ToStartLevelRate="1" ToEndLevelRate="2")"),
                     Simple("S2", "SetShutterStrobe", R"(ToStartLevelRate="1" ToEndLevelRate="2")")}),
         lxe::kCefAssertFailed},
        {"only channel carries intensity", SingleCell({Simple("I", kIntensity)}), lxe::kCefAssertFailed},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Convert(c.fixture).fault, c.fault);
    }
}

TEST(ConverterTest, OneWhiteChannelBecomesIntensity)
{
    // Beside the cell text, this also checks the attribute's name and the exact success report.
    // That report names the mode, then lists the integrity check per mode and cell.
    Converted const converted = Convert(SingleCell({Simple("Lamp", kWhite)}));
    ASSERT_TRUE(converted.fixtureClass);
    lxe::FixtureModeDefn const& mode = OnlyMode(converted);
    EXPECT_EQ(Cells(mode), ": Intensity(0) ");
    EXPECT_EQ(mode.GetCell(0)->GetAttributeSet()->GetAt(0)->GetName(), CAF::String("Intensity"));
    EXPECT_EQ(
        converted.report,
        "Handling mode: Standard\r\nIntegrity check: \r\nMode: 0\r\nCell: 1 passed integrity check\r\n\r\n");
}

TEST(ConverterTest, StrobeGetsTheShutterList)
{
    // One channel with four commands in DMX order: closed 0 to 9, two strobe ranges, open 200 to
    // 255.
    QString const strobe =
        Channel("Strobe",
                Command("SetShutterClosed", 0, 9)
                    + Command("SetShutterStrobe", 10, 99, 0, R"(ToStartLevelRate="1.5" ToEndLevelRate="0.5")")
                    + Command("SetShutterStrobe", 100, 199, 0, R"(ToStartLevelRate="2" ToEndLevelRate="0.5")")
                    + Command("SetShutterOpen", 200, 255));
    // The strobe channel at offset 1 keeps all four commands as values, in command order. The test
    // expects the first strobe range to be marked inverted and the second not.
    Converted const converted = Convert(SingleCell({Simple("I", kIntensity), strobe}));
    ASSERT_TRUE(converted.fixtureClass) << converted.fault;
    lxe::FixtureModeDefn const& mode = OnlyMode(converted);
    EXPECT_EQ(Cells(mode), ": Intensity(0) Strobe(1) ");
    // GetAt(1) is the second attribute of the one cell, Strobe, whose values are its own list
    // rather than a shared one.
    lxe::AttributeValuesList const& list = mode.GetCell(0)->GetAttributeSet()->GetAt(1)->GetOwnValues();
    ASSERT_EQ(list.GetCount(), 4u);
    EXPECT_EQ(list.GetAt(0).GetCefCommand(), lxe::kSetShutterClosed);
    EXPECT_TRUE(list.GetAt(1).IsInverted());
    EXPECT_FALSE(list.GetAt(2).IsInverted());
    EXPECT_EQ(list.GetAt(3).GetDmxLo(), 200);
    EXPECT_EQ(list.GetAt(3).GetCefCommand(), lxe::kSetShutterOpen);
    // The strobe channel is typed before the rest, so it is no Shutter and gives no macro.
    EXPECT_EQ(mode.FindMacro(CAF::String("KSON")), nullptr);
}

TEST(ConverterTest, AuxiliaryColoursByName)
{
    struct Case {
        char const* name;
        char const* colourName;
        std::string cells;
    };
    // The attribute follows the aperture's AuxColor1Name. Amber and UV give named attributes,
    // while Lime leaves the channel as a user attribute.
    Case const cases[] = {{"amber", "Amber", ": Intensity(0) Amber(1) "},
                          {"uv", "UV", ": Intensity(0) UV(1) "},
                          {"other", "Lime", ": Intensity(0) Attribute 1(1) "}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The colour value is the same in every case; only the name changes between cases.
        QString const aux = QStringLiteral("<AuxColor1>#FFBF00</AuxColor1><AuxColor1Name>%1</AuxColor1Name>")
                                .arg(QString::fromUtf8(c.colourName));
        Converted const converted =
            Convert(SingleCell({Simple("I", kIntensity), Simple("Aux", "SetAuxColor1LightLevel")},
                               -1,
                               Aperture(1, QStringLiteral("True"), aux)));
        ASSERT_TRUE(converted.fixtureClass) << converted.fault;
        EXPECT_EQ(Cells(OnlyMode(converted)), c.cells);
    }
}

QString Wheel(int index, QString const& slotXml, QString const& name = {})
{
    // arg(name, slotXml) fills %2 and %3 in one call. With no name given, Name="" is still
    // written.
    return QStringLiteral(R"(<Wheel Index="%1" Name="%2"><Slots>%3</Slots></Wheel>)")
        .arg(index)
        .arg(name, slotXml);
}

QString Position(int wheel, int start, int end, QString const& from, QString const& to)
{
    // Builds one SetWheelPosition command for DMX start to end. It moves wheel index from slot
    // position from to slot position to, both given as text such as "1.5".
    return Command("SetWheelPosition",
                   start,
                   end,
                   0,
                   QStringLiteral(R"(WheelIndex="%1" ToStartLevelPosition="%2" ToEndLevelPosition="%3")")
                       .arg(wheel)
                       .arg(from, to));
}

TEST(ConverterTest, WheelChannelsByWheelType)
{
    // Lives for the whole test, around every conversion that reads the kRedFilter slots.
    RedFilterMap const map;
    QString const filter =
        QStringLiteral(R"(<Filter Identifier="%1" Brand="Lee" Name="Red"/>)").arg(kRedFilter);
    QString const gobo = QStringLiteral(R"(<Gobo Identifier="%1" Brand="Rosco"/>)").arg(kGuid);
    auto const onWheel = [](int wheel) {
        return Channel(QStringLiteral("W%1").arg(wheel), Position(wheel, 0, 255, "1", "1"));
    };
    struct Case {
        char const* name;
        QString wheels;
        QStringList channels;
        std::string result;
    };
    // The wheel type follows the slots. Filters give a colour wheel, open slots only give a gobo,
    // the name Prism gives a prism, and filter plus gobo on one wheel is a fault. In "two colour
    // wheels", the channel on wheel 1 (offset 1) becomes Color Wheel and the one on wheel 2
    // (offset 0) becomes Color Wheel 2, so numbering follows wheel index rather than channel
    // order. Wheels declared out of order or left unused in between do not change this.
    Case const cases[] = {
        {"two colour wheels",
         Wheel(2, filter) + Wheel(1, filter),
         {onWheel(2), onWheel(1)},
         ": Intensity(2) Color Wheel(1) Color Wheel 2(0) "},
        {"open slots only: gobo", Wheel(1, "<Open/>"), {onWheel(1)}, ": Intensity(1) Gobo(0) "},
        {"prism", Wheel(1, "<Open/>", "Prism"), {onWheel(1)}, ": Intensity(1) Prism(0) "},
        {"mixed wheel", Wheel(1, filter + gobo), {onWheel(1)}, lxe::kCefAssertFailed},
        {"turned gobo wheel",
         Wheel(1, gobo),
         {onWheel(1), Channel("Turn", Command("SetWheelFrameSpeed", 0, 255, 0, R"(WheelIndex="1")"))},
         ": Intensity(2) RGobo(0) Attribute 1(1) "},
        {"undeclared wheel", Wheel(1, gobo), {onWheel(3)}, ": Intensity(1) Attribute 1(0) "},
        {"unused wheels between",
         Wheel(1, filter) + Wheel(2, filter) + Wheel(4, gobo) + Wheel(3, filter) + Wheel(5, filter),
         {onWheel(3), onWheel(1)},
         ": Intensity(2) Color Wheel(1) Color Wheel 2(0) "},
        {"four prisms",
         Wheel(1, "", "Prism") + Wheel(2, "", "Prism") + Wheel(3, "", "Prism") + Wheel(4, "", "Prism"),
         {onWheel(1), onWheel(2), onWheel(3), onWheel(4)},
         lxe::kCefAssertFailed},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The intensity channel is appended last to every case, so it always sits at the highest
        // offset.
        Converted const converted = Convert(Fixture(
            Aperture() + c.wheels + Mode("Standard", QStringList(c.channels) << Simple("I", kIntensity))));
        EXPECT_EQ(converted.fixtureClass ? Cells(OnlyMode(converted)) : converted.fault, c.result);
    }
}

// Many declared wheels and many modes: only the wheels that channels use are
// visited. Visiting every wheel for every mode costs an allocation each (its
// channel list), wheels x modes in all; reading the file costs a few per
// wheel and mode. The time it takes is in cef_convert_bench.
TEST(ConverterTest, UnusedWheelsDoNotSlowEveryMode)
{
    // Counting depends on a sanitizer runtime, so without one the test is skipped rather than
    // failed.
    if (!ks::test::AllocationCount::Available())
        GTEST_SKIP() << "allocations are counted through a sanitizer runtime";
    RedFilterMap const map;
    QString const filter =
        QStringLiteral(R"(<Filter Identifier="%1" Brand="Lee" Name="Red"/>)").arg(kRedFilter);
    // Only wheel 1 has a slot. Wheels 2 to 4000 are empty and unused, and every one of the 100
    // modes uses only wheel 1.
    constexpr int kWheels = 4000;
    constexpr int kModes = 100;
    QString wheels = Wheel(1, filter);
    for (int index = 2; index <= kWheels; ++index)
        wheels += QStringLiteral(R"(<Wheel Index="%1"><Slots/></Wheel>)").arg(index);
    QString modes;
    for (int mode = 0; mode < kModes; ++mode)
        modes += Mode(QStringLiteral("M%1").arg(mode),
                      {Channel("Colour", Position(1, 0, 255, "1", "1")), Simple("I", kIntensity)});
    QString const fixture = Fixture(Aperture() + wheels + modes);
    // Started after the XML text is built, so only parsing and conversion are counted.
    ks::test::AllocationCount const count;
    Converted const converted = Convert(fixture);
    // Read before the asserts, so gtest's own allocations for messages are not counted.
    long long const allocations = count.Allocations();
    ASSERT_TRUE(converted.fixtureClass) << converted.fault;
    EXPECT_EQ(converted.fixtureClass->mDefn.GetModeCount(), std::size_t(kModes));
    EXPECT_EQ(Cells(*converted.fixtureClass->mDefn.GetMode(kModes - 1)), ": Intensity(1) Color Wheel(0) ");
    // The bound is (4000 + 100) × 75 = 307,500. Visiting all 4000 wheels in each of the 100 modes
    // would already cost 400,000 channel-list allocations, which is above it.
    EXPECT_LT(allocations, (kWheels + kModes) * 75LL) << "every wheel was visited for every mode";
}

TEST(ConverterTest, ColourWheelListFromSlots)
{
    RedFilterMap const map;
    // Slot 1 is open, slot 2 is the red filter and slot 3 is open.
    QString const slotXml =
        QStringLiteral(R"(<Open/><Filter Identifier="%1" Brand="Lee" Name="Red"/><Open/>)").arg(kRedFilter);
    // The ranges 0 to 9 and 20 to 29 each rest on a single slot (1 and 2). The range 10 to 19
    // moves from 1.5 to 2, between slots.
    QString const channel = Channel("Colour",
                                    Position(1, 0, 9, "1", "1") + Position(1, 10, 19, "1.5", "2")
                                        + Position(1, 20, 29, "2", "2"));
    Converted const converted = Convert(
        Fixture(Aperture() + Wheel(1, slotXml) + Mode("Standard", {channel, Simple("I", kIntensity)})));
    ASSERT_TRUE(converted.fixtureClass) << converted.fault;
    lxe::AttributeValuesList const& list =
        OnlyMode(converted).GetCell(0)->GetAttributeSet()->GetAt(1)->GetOwnValues();
    // Only the two single-slot ranges become values, so the list has 2 entries. The one for DMX 20
    // to 29 takes its description and colour from the filter slot.
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.GetAt(0).GetColour(), utl::Colour(0xFFFFFFFFu));
    EXPECT_EQ(list.GetAt(1).GetDescription(), CAF::String("Red"));
    EXPECT_EQ(list.GetAt(1).GetColour(), utl::Colour(0xFFFF0000u));
    EXPECT_EQ(list.GetAt(1).GetDmxLo(), 20);
    EXPECT_EQ(list.GetAt(1).GetDmxHi(), 29);

    // Position 4 lies beyond the three declared slots, which is a fault.
    QString const outside = Channel("Colour", Position(1, 0, 9, "4", "4"));
    EXPECT_EQ(Convert(Fixture(Aperture() + Wheel(1, slotXml)
                              + Mode("Standard", {outside, Simple("I", kIntensity)})))
                  .fault,
              lxe::kCefAssertFailed);
}

TEST(ConverterTest, ShutterOpenMacro)
{
    // The open command covers DMX 0 to 31, and closed covers the rest.
    QString const shutter =
        Channel("Shutter", Command("SetShutterOpen", 0, 31) + Command("SetShutterClosed", 32, 255));
    Converted const converted = Convert(SingleCell({Simple("I", kIntensity), shutter}));
    ASSERT_TRUE(converted.fixtureClass) << converted.fault;
    lxe::FixtureMacro const* macro = OnlyMode(converted).FindMacro(CAF::String("KSON"));
    ASSERT_NE(macro, nullptr);
    ASSERT_EQ(macro->GetStates().size(), 1u);
    // The single macro state is compared whole against the value and flags shown.
    EXPECT_EQ(macro->GetStates()[0], lxe::AttributeState(64, 0x0F0F0F0Fu));
    // Unlike the white-channel report, this one has a blank line after the mode heading.
    EXPECT_EQ(converted.report,
              "Handling mode: Standard\r\n\r\nIntegrity check: \r\nMode: 0\r\nCell: 1 passed integrity "
              "check\r\n\r\n");

    // Without any SetShutterOpen command, no KSON macro is made.
    QString const closedOnly = Channel("Shutter", Command("SetShutterClosed", 0, 255));
    Converted const noOpen = Convert(SingleCell({Simple("I", kIntensity), closedOnly}));
    ASSERT_TRUE(noOpen.fixtureClass) << noOpen.fault;
    EXPECT_EQ(OnlyMode(noOpen).FindMacro(CAF::String("KSON")), nullptr);
}

QString SmokeFixture(QStringList const& modes, QString const& light = QStringLiteral("False"))
{
    // Every fixture built here is in the Atmospheric Effects category, with one aperture cell. Its
    // light flag defaults to "False".
    return Fixture(QStringLiteral("<Category>Atmospheric Effects</Category>") + Aperture(1, light)
                   + modes.join(QString()));
}

TEST(ConverterTest, SmokeAndHaze)
{
    QString const fog = Simple("Fog", "Unknown");
    QString const fan = Simple("Fan", "Unknown");
    struct Case {
        char const* name;
        QString fixture;
        std::string result;
    };
    // The output channel must come first and becomes Smoke. At most one further channel is allowed
    // and is left over. Fan alone never counts as an output. Only the first mode is converted, as
    // OnlyMode expects one mode even when two are given. Only the exact text "True" makes it a
    // lighting fixture; lower-case "true" still gives smoke.
    Case const cases[] = {
        {"fog and fan", SmokeFixture({Mode("A", {fog, fan})}), ": Smoke(0) Attribute 1(1) "},
        {"only the first mode",
         SmokeFixture({Mode("A", {fog, fan}), Mode("B", {fog})}),
         ": Smoke(0) Attribute 1(1) "},
        {"one channel", SmokeFixture({Mode("A", {Simple("Output Volume", "X")})}), ": Smoke(0) "},
        {"output not first",
         SmokeFixture({Mode("A", {fan, Simple("Haze Density", "X")})}),
         lxe::kCefAssertFailed},
        {"three channels", SmokeFixture({Mode("A", {fog, fan, fan})}), lxe::kCefAssertFailed},
        {"no output channel", SmokeFixture({Mode("A", {fan, fan})}), lxe::kCefAssertFailed},
        {"throws light: a lighting fixture",
         SmokeFixture({Mode("A", {fog, fan})}, QStringLiteral("True")),
         ": Attribute 1(0) Attribute 2(1) "},
        {"true in lower case: smoke",
         SmokeFixture({Mode("A", {fog, fan})}, QStringLiteral("true")),
         ": Smoke(0) Attribute 1(1) "},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Converted const converted = Convert(c.fixture);
        std::string const result = converted.fixtureClass ? Cells(OnlyMode(converted)) : converted.fault;
        EXPECT_EQ(result, c.result);
    }
    // The smoke path writes no "Handling mode" line, only the integrity check.
    EXPECT_EQ(Convert(SmokeFixture({Mode("A", {fog, fan})})).report,
              "Integrity check: \r\nMode: 0\r\nCell: 1 passed integrity check\r\n\r\n");
}

// Adds one full-range command per listed cell number, so one channel can drive several cells.
QString CellChannel(QString const& name, QString const& command, std::initializer_list<int> cells)
{
    QString commands;
    for (int cell : cells)
        commands += Command(command, 0, 255, cell);
    return Channel(name, commands);
}

QStringList RgbPerCell(int cells)
{
    QStringList channels;
    // Each cell n gets R, G and B in order, at offsets 3(n−1) to 3(n−1)+2. For example, cell 4
    // uses offsets 9 to 11.
    for (int cell = 1; cell <= cells; ++cell) {
        channels << CellChannel(QStringLiteral("R%1").arg(cell), kRed, {cell})
                 << CellChannel(QStringLiteral("G%1").arg(cell), kGreen, {cell})
                 << CellChannel(QStringLiteral("B%1").arg(cell), kBlue, {cell});
    }
    return channels;
}

QString MultiCell(int cells, QStringList const& channels)
{
    // The aperture declares the cell count, and all channels go into one mode named Pixels.
    return Fixture(Aperture(cells) + Mode("Pixels", channels));
}

TEST(ConverterTest, MultiCellCells)
{
    QStringList const halves = {CellChannel("R", kRed, {1, 2}),
                                CellChannel("G", kGreen, {1, 2}),
                                CellChannel("B", kBlue, {1, 2}),
                                CellChannel("R", kRed, {3, 4}),
                                CellChannel("G", kGreen, {3, 4}),
                                CellChannel("B", kBlue, {3, 4})};
    QStringList const all = {CellChannel("R", kRed, {1, 2, 3, 4, 5, 6, 7, 8}),
                             CellChannel("G", kGreen, {1, 2, 3, 4, 5, 6, 7, 8}),
                             Simple("Spare", "X")};
    struct Case {
        char const* name;
        QString fixture;
        std::string result;
    };
    // Channels that drive cells 1 and 2 together, and cells 3 and 4 together, make two groups and
    // so two cells. One channel driving all eight cells gives a single visible, unnamed cell.
    // Intensity shared by every cell goes to a hidden MASTER cell after the colour cells.
    Case const cases[] = {
        {"one cell per colour set",
         MultiCell(4, RgbPerCell(4)),
         ": Red(0) Green(1) Blue(2)  | : Red(3) Green(4) Blue(5)  | : Red(6) Green(7) Blue(8)  | "
         ": Red(9) Green(10) Blue(11) "},
        {"common intensity goes to a hidden master",
         MultiCell(2, RgbPerCell(2) << CellChannel("Dim", kIntensity, {1, 2})),
         ": Red(0) Green(1) Blue(2)  | : Red(3) Green(4) Blue(5)  | MASTER[hidden]: Intensity(6) "},
        {"two groups of two cells",
         MultiCell(4, halves),
         ": Red(0) Green(1) Blue(2)  | : Red(3) Green(4) Blue(5) "},
        {"one group: only a visible unnamed master", MultiCell(8, all), ": Red(0) Green(1) Attribute 1(2) "},
        {"no channels: no cell",
         Fixture(Aperture(4) + QStringLiteral(R"(<DmxMode Name="Empty" DmxChannels="0"/>)")),
         ""},
        {"cell 65",
         MultiCell(4, {CellChannel("R", kRed, {65}), CellChannel("G", kGreen, {1})}),
         lxe::kCefCellOutOfRange},
        {"two red channels on one cell",
         MultiCell(2, {CellChannel("R", kRed, {1}), CellChannel("R", kRed, {1})}),
         lxe::kCefAssertFailed},
        {"intensity missing for one cell",
         MultiCell(2, {CellChannel("I", kIntensity, {1}), CellChannel("I", kIntensity, {3})}),
         lxe::kCefAssertFailed},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Converted const converted = Convert(c.fixture);
        std::string const result = converted.fixtureClass ? Cells(OnlyMode(converted)) : converted.fault;
        EXPECT_EQ(result, c.result);
    }
}

TEST(ConverterTest, NoModeGivesNoClassAndNoReport)
{
    // A fixture with no mode gives a null class without throwing, and nothing is written to the
    // report.
    Converted const converted = Convert(Fixture(Aperture()));
    EXPECT_FALSE(converted.fixtureClass);
    EXPECT_EQ(converted.fault, "");
    EXPECT_EQ(converted.report, "");
}

TEST(ConverterTest, EachCreateClassBuildsAnIndependentClass)
{
    QDomDocument document;
    QDomElement element = Parse(document, SingleCell({Simple("R", kRed), Simple("G", kGreen)}));
    std::ostringstream report;
    // One converter is kept and CreateClass is called twice on it. Each result is owned
    // separately, and their JSON text must match.
    lxe::CefFixtureConverter converter(element, report);
    std::unique_ptr<lxe::FixtureClass> const first(converter.CreateClass());
    std::unique_ptr<lxe::FixtureClass> const second(converter.CreateClass());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->JsonText(), second->JsonText());
    EXPECT_EQ(first->mDefn.GetModeCount(), 1u);
    // The class is expected to be exactly locked, with the user name and class id fixed by the
    // fixture text.
    EXPECT_EQ(first->mFlags, lxe::kFixtureFlagLocked);
    EXPECT_EQ(first->mUserName, "Viduvuva");
    EXPECT_STREQ(first->mClassId.c_str(), "{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
}

} // namespace
