/*
 * Parses a hand-written CEF fixture into a FixtureWheel and FixtureDmxMode objects, then checks
 * what the mode and its channels answer. Those answers cover names, 16-bit partners, commands,
 * cells, channel classes, and the shutter and colour value lists built from them. SetUp fills the
 * static CefColourMap before parsing so the wheel's filter slot gets a colour, and TearDown
 * empties that map again. FaultOf turns a failed internal check into the text "ASSERT failed", so
 * misuse of a channel query can be asserted.
 */
#include "CefTestUtil.h"

#include "KSFixtureLib/CefColourMap.h"
#include "KSFixtureLib/CefFixtureMode.h"
#include "KSFixtureLib/CefFixtureWheel.h"

#include <memory>
#include <sstream>
#include <vector>

namespace {

using cef_test::FaultOf;

// A four-cell bar written by hand: a 16-bit dimmer pair, per-cell red, a
// partly celled green, a mixed channel, shutter, colour wheel, pan and tilt,
// a frame channel and one cell's own intensity; then a mode without layout.
char const kSample[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Fixtures>
  <!-- ignored by the mode reader -->
  <Fixture Identifier="{0A0B0C0D-0000-4000-8000-000000000001}" Version="1" Brand="Hand" Name="Bar">
    <Wheel Index="1" Name="Colours">
      <Slots>
        <Open/>
        <Filter Identifier="{11111111-2222-3333-4444-555555555555}" Brand="Lee" Name="Primary Red"/>
        <Gobo Identifier="{21111111-2222-3333-4444-555555555555}" Brand="Rosco" Name="Dots"/>
      </Slots>
    </Wheel>
    <DmxMode Name="Full" DmxChannels="12">
      <ChannelLayout>
        <Channel Name="Dimmer" Type="16BitMsb" OsbChannelIndex="2">
          <SetLightIntensityLevel StartLevel="0" EndLevel="65535"/>
        </Channel>
        <Channel Name="Dimmer fine" Type="16BitLsb" OsbChannelIndex="1">
          <SetLightIntensityLevel StartLevel="0" EndLevel="255"/>
        </Channel>
        <Channel Name="Red" Type="8Bit">
          <SetRedLightLevel StartLevel="0" EndLevel="255" Cell="1"/>
          <SetRedLightLevel StartLevel="0" EndLevel="255" Cell="2"/>
          <SetRedLightLevel StartLevel="0" EndLevel="255" Cell="3"/>
          <SetRedLightLevel StartLevel="0" EndLevel="255" Cell="4"/>
        </Channel>
        <Channel Name="Green" Type="8Bit">
          <SetGreenLightLevel StartLevel="0" EndLevel="255" Cell="1"/>
          <SetGreenLightLevel StartLevel="0" EndLevel="255" Cell="1"/>
          <SetGreenLightLevel StartLevel="0" EndLevel="255" Cell="2"/>
          <SetGreenLightLevel StartLevel="0" EndLevel="255"/>
        </Channel>
        <Channel Name="Mixed" Type="8Bit">
          <SetRedLightLevel StartLevel="0" EndLevel="127"/>
          <SetGreenLightLevel StartLevel="128" EndLevel="255"/>
        </Channel>
        <Channel Name="Shutter" Type="8Bit">
          <SetShutterClosed StartLevel="0" EndLevel="9"/>
          <SetShutterOpen StartLevel="10" EndLevel="19"/>
          <SetShutterStrobe StartLevel="20" EndLevel="99" ToStartLevelRate="1.5" ToEndLevelRate="0.5"/>
          <SetShutterStrobe StartLevel="100" EndLevel="199" ToStartLevelRate="2.0" ToEndLevelRate="0.5"/>
          <SetShutterStrobe StartLevel="200" EndLevel="255" ToStartLevelRate="1.5" ToEndLevelRate="1.0"/>
        </Channel>
        <Channel Name="Colour" Type="8Bit">
          <SetWheelPosition StartLevel="0" EndLevel="9" WheelIndex="1" Mode="Indexed" ToStartLevelPosition="1" ToEndLevelPosition="1"/>
          <SetWheelPosition StartLevel="10" EndLevel="19" WheelIndex="1" ToStartLevelPosition="1.5" ToEndLevelPosition="2"/>
          <SetWheelPosition StartLevel="20" EndLevel="29" WheelIndex="1" ToStartLevelPosition="2" ToEndLevelPosition="2"/>
          <SetWheelPosition StartLevel="30" EndLevel="39" WheelIndex="1" ToStartLevelPosition="3.0" ToEndLevelPosition="3"/>
          <SetWheelSpinDirection StartLevel="40" EndLevel="255" WheelIndex="1" ToDirection="Reverse"/>
        </Channel>
        <Channel Name="Pan" Type="8Bit"><Pan StartLevel="0" EndLevel="255"/></Channel>
        <Channel Name="Tilt" Type="8Bit"><Tilt StartLevel="0" EndLevel="255"/></Channel>
        <Channel Name="Frame" Type="8Bit">
          <SetWheelFrameSpeed StartLevel="0" EndLevel="127" WheelIndex="2"/>
          <SetWheelFramePosition StartLevel="128" EndLevel="255"/>
        </Channel>
        <Channel Name="Cell 3" Type="8Bit"><SetLightIntensityLevel StartLevel="10" EndLevel="21" Cell="3"/></Channel>
      </ChannelLayout>
    </DmxMode>
    <DmxMode Name="Basic" DmxChannels="1"/>
  </Fixture>
</Fixtures>
)";

// Positions of the channels in the Full mode's layout, in document order, so At(kX) reads that
// channel; there are 11 of them although the mode declares 12 DMX channels.
enum ModeChannel : unsigned {
    kDimmer,
    kFine,
    kRed,
    kGreen,
    kMixed,
    kShutter,
    kColour,
    kPan,
    kTilt,
    kFrame,
    kCell3
};

class ModeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        lxe::CefColourMap::smColourMap.clear();
        lxe::CefColourMap::smColourMap[QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}"))] =
            QStringLiteral("#ff0000");
        // Only the first Fixture element is used; firstChildElement skips the XML comment because
        // it returns elements only.
        QDomElement const fixture = cef_test::Parse(mDocument, QString::fromUtf8(kSample))
                                        .firstChildElement(QStringLiteral("Fixture"));
        mWheel = std::make_unique<lxe::FixtureWheel>(fixture.firstChildElement(QStringLiteral("Wheel")));
        // All DmxMode elements are read in document order, so mModes[0] is "Full" and mModes[1] is
        // "Basic".
        for (QDomElement mode = fixture.firstChildElement(QStringLiteral("DmxMode")); !mode.isNull();
             mode = mode.nextSiblingElement(QStringLiteral("DmxMode")))
            mModes.push_back(std::make_unique<lxe::FixtureDmxMode>(mode));
    }
    void TearDown() override { lxe::CefColourMap::smColourMap.clear(); }

    // at() throws rather than reading past the end if no modes were parsed.
    lxe::FixtureDmxMode const& Full() const { return *mModes.at(0); }
    lxe::FixtureChannel const& At(unsigned channel) const { return Full().GetChannel(channel); }

    QDomDocument mDocument;
    std::unique_ptr<lxe::FixtureWheel> mWheel;
    std::vector<std::unique_ptr<lxe::FixtureDmxMode>> mModes;
};

TEST_F(ModeTest, SampleReadsIntoModesChannelsAndCommands)
{
    ASSERT_EQ(mModes.size(), 2u);
    EXPECT_EQ(Full().GetName(), QStringLiteral("Full"));
    // The declared DMX channel count is kept as written (12) while the channel count comes from
    // the 11 Channel elements.
    EXPECT_EQ(Full().GetDmxChannelCount(), 12);
    ASSERT_EQ(Full().GetChannelCount(), 11u);
    EXPECT_EQ(mModes[1]->GetName(), QStringLiteral("Basic"));
    // A mode without a ChannelLayout reads with zero channels.
    EXPECT_EQ(mModes[1]->GetChannelCount(), 0u);

    struct Case {
        unsigned channel;
        char const* name;
        // Partner is the other half of a 16-bit pair (−1 for 8-bit). Here Dimmer's OsbChannelIndex
        // of 2 gives partner 1 and Fine's index of 1 gives partner 0.
        int partner;
        lxe::FixtureChannel::ByteType type;
        std::size_t commands;
    };
    Case const cases[] = {
        {kDimmer, "Dimmer", 1, lxe::FixtureChannel::k16BitMsb, 1},
        {kFine, "Dimmer fine", 0, lxe::FixtureChannel::k16BitLsb, 1},
        {kRed, "Red", -1, lxe::FixtureChannel::k8Bit, 4},
        {kShutter, "Shutter", -1, lxe::FixtureChannel::k8Bit, 5},
        {kColour, "Colour", -1, lxe::FixtureChannel::k8Bit, 5},
        {kCell3, "Cell 3", -1, lxe::FixtureChannel::k8Bit, 1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(At(c.channel).GetName(), QString::fromUtf8(c.name));
        EXPECT_EQ(At(c.channel).GetIndex(), c.channel);
        EXPECT_EQ(At(c.channel).GetPartner(), c.partner);
        EXPECT_EQ(At(c.channel).GetByteType(), c.type);
        EXPECT_EQ(At(c.channel).GetCommandCount(), c.commands);
    }
    // A 16-bit command keeps its full end level of 65535.
    EXPECT_EQ(At(kDimmer).GetCommand(0).GetEndLevel(), 65535);
    // Cells are zero-based: the fourth command's Cell="4" reads as 3.
    EXPECT_EQ(At(kRed).GetCommand(3).GetCell(), 3);
    EXPECT_EQ(At(kShutter).GetCommand(2).GetType(), lxe::kSetShutterStrobe);
    auto const* strobe = dynamic_cast<lxe::ChannelShutterStrobeCommand const*>(&At(kShutter).GetCommand(2));
    ASSERT_NE(strobe, nullptr);
    // Rates are kept as hundredths: 1.5 and 0.5 in the XML become 150 and 50.
    EXPECT_EQ(strobe->GetStartRate(), 150);
    EXPECT_EQ(strobe->GetEndRate(), 50);
    auto const* position = dynamic_cast<lxe::SetWheelPosititionCommand const*>(&At(kColour).GetCommand(1));
    ASSERT_NE(position, nullptr);
    // Wheel positions use the same scale (1.5 → 150, 2 → 200), and WheelIndex="1" becomes 0 on
    // both the command and the wheel.
    EXPECT_EQ(position->GetStartPosition(), 150);
    EXPECT_EQ(position->GetEndPosition(), 200);
    EXPECT_EQ(position->GetWheelIndex(), 0);
    EXPECT_EQ(mWheel->GetIndex(), 0);
    // The Open slot counts, so Open, the filter and the gobo make 3 slots.
    EXPECT_EQ(mWheel->GetSlotCount(), 3u);
    EXPECT_EQ(mWheel->GetSlot(1).GetColour(), QColor(255, 0, 0));
    EXPECT_EQ(mWheel->GetSlot(2).GetBrand(), QStringLiteral("Rosco"));
}

TEST_F(ModeTest, CellQuestions)
{
    // Red covers cells 1–4, so it controls all cells for a count of 4 and also of 3, but not of 5.
    EXPECT_TRUE(At(kRed).ChannelControlsAllCells(4));
    EXPECT_TRUE(At(kRed).ChannelControlsAllCells(3));
    EXPECT_FALSE(At(kRed).ChannelControlsAllCells(5));
    EXPECT_TRUE(At(kRed).CheckSimpleAndControlsAllCells(lxe::kSetRedLightLevel, 4));
    // The simple check needs an exact match: red on all of 4 cells passes, but 4 cells against a
    // count of 3 fails, as does asking for green.
    EXPECT_FALSE(At(kRed).CheckSimpleAndControlsAllCells(lxe::kSetRedLightLevel, 3));
    EXPECT_FALSE(At(kRed).CheckSimpleAndControlsAllCells(lxe::kSetGreenLightLevel, 4));
    EXPECT_EQ(At(kRed).GetCellsOnChannel(), (std::vector<std::int32_t>{0, 1, 2, 3}));
    EXPECT_FALSE(At(kGreen).ChannelControlsAllCells(2));
    // Green's four commands name cell 1 twice and cell 2 once, and one has no Cell; the count
    // expected is 3.
    EXPECT_EQ(At(kGreen).GetNumberOfControlledCells(), 3u);
    // Asking for the cells of a channel with mixed cell commands, a cell question on a channel
    // with no cells, or the single cell of a channel with several cells or none, all fail a check.
    EXPECT_EQ(FaultOf([&] { At(kGreen).GetCellsOnChannel(); }), "ASSERT failed");
    EXPECT_EQ(FaultOf([&] { At(kMixed).ChannelControlsAllCells(4); }), "ASSERT failed");
    EXPECT_EQ(FaultOf([&] { At(kRed).GetCell(); }), "ASSERT failed");
    EXPECT_EQ(FaultOf([&] { At(kDimmer).GetCell(); }), "ASSERT failed");
    // The "Cell 3" channel's single command with Cell="3" yields cell 2.
    EXPECT_EQ(At(kCell3).GetCell(), 2);
    EXPECT_TRUE(Full().AreAnyCellGroupChannels(4));
    // The whole mode has a cell-group channel for 4 cells, but the list holding only Red does not.
    EXPECT_FALSE(lxe::FixtureDmxMode::DoAnyChannelsControlCellGroup({&At(kRed)}, 4));
    EXPECT_TRUE(Full().IndividualCellIntensity(3));
}

TEST_F(ModeTest, ModeQuestions)
{
    // Preset to 77 so each call's write to it, or its absence, can be seen.
    unsigned channel = 77;
    // Red and the intensity are set per cell or only on some cells, so neither counts as common to
    // 4 cells.
    EXPECT_FALSE(Full().HasCommonRed(4, channel));
    EXPECT_FALSE(Full().HasCommonIntensity(4, channel));
    EXPECT_TRUE(Full().HasCommonPan(channel));
    EXPECT_EQ(channel, kPan);
    EXPECT_TRUE(Full().HasCommonTilt(channel));
    EXPECT_EQ(channel, kTilt);
    // Shutter open shares its channel with closed and strobe commands, so the channel is not
    // simple; the search still reports the channel it found.
    EXPECT_TRUE(Full().FindSimpleChannel(lxe::kSetShutterOpen, channel) == false && channel == kShutter);
    EXPECT_TRUE(Full().FindChannelByName(QStringLiteral("Frame"), channel));
    EXPECT_EQ(channel, kFrame);
    // Lookup by name is case-sensitive.
    EXPECT_FALSE(Full().FindChannelByName(QStringLiteral("frame"), channel));
    // Both Red and Mixed carry a red command, but only Red carries nothing else.
    EXPECT_EQ(Full().FindChannelsWithCommand(lxe::kSetRedLightLevel), (std::vector<unsigned>{kRed, kMixed}));
    EXPECT_EQ(Full().GetChannelsWhichOnlyHaveCommandOfType(lxe::kSetRedLightLevel),
              (std::vector<unsigned>{kRed}));
    // Dimmer, Dimmer fine and Cell 3 each hold only intensity commands, making 3 channels.
    EXPECT_EQ(Full().FindSimpleChannelsWithCommand(lxe::kSetLightIntensityLevel).size(), 3u);
    EXPECT_FALSE(Full().FindChannel(lxe::kSetGreenLightLevel, 5, channel));
    // A failed search leaves 0xFFFFFFFF in the out parameter.
    EXPECT_EQ(channel, 0xFFFFFFFFu);
    // Intensity exists on cell 3 only; asking for cell 2 this way fails a check rather than
    // returning false.
    EXPECT_EQ(FaultOf([&] { Full().FindChannel(lxe::kSetLightIntensityLevel, 2, channel); }),
              "ASSERT failed");
    std::uint8_t value = 0;
    EXPECT_TRUE(Full().FindValue(kCell3, lxe::kSetLightIntensityLevel, value));
    // Range 10–21 gives 15, the integer middle (10 + 21) / 2.
    EXPECT_EQ(value, 15);
    EXPECT_TRUE(Full().FindValue(kDimmer, lxe::kSetLightIntensityLevel, value));
    // On the 16-bit Dimmer (0–65535) the value found is 0xFF.
    EXPECT_EQ(value, 0xFF);
    EXPECT_FALSE(Full().HasAuxColours());
    EXPECT_FALSE(Full().HasMultipleShutterStrobeChannels());
    EXPECT_TRUE(Full().IsChannelExclusive(kPan, lxe::kPan));
}

TEST_F(ModeTest, ChannelClassesAndWheels)
{
    struct Case {
        unsigned channel;
        bool strict;
        int commandClass;
    };
    Case const cases[] = {
        {kShutter, true, lxe::kShutterCommandClass},
        {kColour, true, lxe::kWheelCommandClass},
        {kFrame, true, lxe::kWheelFrameCommandClass},
        {kPan, false, -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.channel);
        // Preset to −1 so a classification that fails is seen to leave it untouched.
        lxe::ChannelCommandClass got = lxe::ChannelCommandClass(-1);
        // Shutter, Colour and Frame each hold commands of one class only; Pan does not classify
        // strictly.
        EXPECT_EQ(Full().StrictlyClassifyChannel(c.channel, got), c.strict);
        EXPECT_EQ(int(got), c.commandClass);
    }
    std::int32_t wheel = 9;
    // WheelIndex="1" on the colour commands comes out as wheel 0.
    EXPECT_TRUE(At(kColour).IsWheelChannel(wheel));
    EXPECT_EQ(wheel, 0);
    EXPECT_FALSE(At(kColour).IsFrameRotateChannel(wheel));
    // Frame's speed command names WheelIndex="2", so the frame channel reports wheel 1.
    EXPECT_TRUE(At(kFrame).IsFrameRotateChannel(wheel));
    EXPECT_EQ(wheel, 1);
    // All five shutter commands (closed, open and three strobes) are of the shutter class.
    EXPECT_EQ(At(kShutter).CountCommandsOfClass(lxe::kShutterCommandClass), 5u);
}

TEST_F(ModeTest, ShutterListMarksDescendingStrobesInverted)
{
    // One entry per shutter command, in DMX order, carrying its command and range.
    lxe::AttributeValuesList const list = At(kShutter).GenerateShutterValuesList();
    struct Want {
        int lo;
        int hi;
        lxe::ChannelFunctionCommandType command;
        bool inverted;
    };
    Want const want[] = {
        {0, 9, lxe::kSetShutterClosed, false},
        {10, 19, lxe::kSetShutterOpen, false},
        {20, 99, lxe::kSetShutterStrobe, true},
        {100, 199, lxe::kSetShutterStrobe, false},
        {200, 255, lxe::kSetShutterStrobe, false},
    };
    ASSERT_EQ(list.GetCount(), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(list.GetAt(i).GetDmxLo(), want[i].lo);
        EXPECT_EQ(list.GetAt(i).GetDmxHi(), want[i].hi);
        EXPECT_EQ(list.GetAt(i).GetCefCommand(), want[i].command);
        EXPECT_EQ(list.GetAt(i).IsInverted(), want[i].inverted);
    }
    // A channel without shutter commands gives an empty list.
    EXPECT_EQ(At(kPan).GenerateShutterValuesList().GetCount(), 0u);
}

TEST_F(ModeTest, ColourListTakesWholeSlotsOnly)
{
    std::ostringstream report;
    // Slots are looked up on mWheel, and problems would be written to report.
    lxe::AttributeValuesList const list = At(kColour).CreateColourAttributeValueList(*mWheel, report);
    // Of five commands only three become entries: the ranges at fixed positions 1, 2 and 3. Range
    // 10–19 (1.5 to 2) spans a part slot, and the spin-direction range is not a slot.
    ASSERT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.GetAt(0).GetDmxLo(), 0);
    // Position 1 is the Open slot and is given the colour white.
    EXPECT_EQ(list.GetAt(0).GetColour(), utl::Colour(0xFFFFFFFFu));
    EXPECT_EQ(list.GetAt(1).GetDmxLo(), 20);
    // Position 2 is the filter, whose colour comes from the map set in SetUp; such an entry
    // carries no CEF command.
    EXPECT_EQ(list.GetAt(1).GetColour(), utl::Colour(0xFFFF0000u));
    EXPECT_EQ(list.GetAt(1).GetDescription(), CAF::String("Primary Red"));
    EXPECT_EQ(list.GetAt(1).GetCefCommand(), lxe::kNoCommand);
    EXPECT_EQ(list.GetAt(2).GetDescription(), CAF::String("Dots"));
    // An empty report means nothing in the list was refused.
    EXPECT_TRUE(report.str().empty());
}

} // namespace
