/*
 * Feeds XML snippets to the readers of channel commands, channels, DMX modes and wheels, and
 * checks either the fault text a read raises or the values it reads. Read picks the reader named
 * by a case, so one table covers all four element kinds. Parse builds each element inside a
 * document the caller owns, and FaultOf reports a call's fault text, empty for a snippet that
 * reads. The fixture fills the static colour map before each test and empties it after, because
 * wheel filters look up their identifiers in that shared map.
 */
#include "CefTestUtil.h"

#include "KSFixtureLib/CefChannelCommand.h"
#include "KSFixtureLib/CefColourMap.h"
#include "KSFixtureLib/CefFixtureChannel.h"
#include "KSFixtureLib/CefFixtureMode.h"
#include "KSFixtureLib/CefFixtureWheel.h"

#include <memory>

namespace {

using cef_test::FaultOf;
using cef_test::Parse;

enum class Reader { Command, Channel, Mode, Wheel };

// Each reader is called only to see whether it raises; the command, channel, mode or wheel it
// builds is discarded at once.
void Read(Reader reader, QDomElement const& element)
{
    switch (reader) {
    case Reader::Command: lxe::ChannelCommand::CreateCommand(element); break;
    case Reader::Channel: lxe::FixtureChannel(0, element); break;
    case Reader::Mode: lxe::FixtureDmxMode{element}; break;
    case Reader::Wheel: lxe::FixtureWheel{element}; break;
    }
}

class CommandReadTest : public ::testing::Test {
protected:
    // The colour map is static and shared by every reader, so it is cleared first to leave only
    // the two colours this suite names.
    void SetUp() override
    {
        lxe::CefColourMap::smColourMap.clear();
        lxe::CefColourMap::smColourMap[QUuid(kRed)] = QStringLiteral("#ff0000");
        lxe::CefColourMap::smColourMap[QUuid(kBroken)] = QStringLiteral("#zz0000");
    }
    // Clearing again keeps these two entries from reaching tests run later.
    void TearDown() override { lxe::CefColourMap::smColourMap.clear(); }

    // kRed maps to a valid colour and kBroken to text that is no colour. A filter whose identifier
    // is missing from the map, and one that uses kBroken, both fault with Colour not found.
    static constexpr char const* kRed = "{11111111-2222-3333-4444-555555555555}";
    static constexpr char const* kBroken = "{99999999-2222-3333-4444-555555555555}";
};

// Every reading fault of the vocabulary, and snippets next to them that read.
TEST_F(CommandReadTest, SnippetsGiveTheirFaultText)
{
    struct Case {
        char const* name;
        Reader reader;
        char const* xml;
        char const* fault;
    };
    // The command cases trace the reading rules. An unknown element name still reads if both
    // levels are present. Levels of 70000, -1 and 99999999999 fault, while a level that is no
    // number reads. Cell may not be negative. A strobe needs both rates, each finite, not negative
    // and not as large as 1e30. Mode and ToDirection values must match a known word exactly, case
    // included. Wheel positions and speeds need both of their ends.
    Case const cases[] = {
        {"plain command", Reader::Command, R"(<Pan StartLevel="0" EndLevel="255"/>)", ""},
        {"unknown name still needs levels", Reader::Command, R"(<Spin EndLevel="255"/>)", "ASSERT failed"},
        {"unknown name with levels", Reader::Command, R"(<Spin StartLevel="0" EndLevel="1"/>)", ""},
        {"no end level", Reader::Command, R"(<Pan StartLevel="0"/>)", "ASSERT failed"},
        {"level above 16 bits",
         Reader::Command,
         R"(<Pan StartLevel="70000" EndLevel="1"/>)",
         "ASSERT failed"},
        {"negative level", Reader::Command, R"(<Pan StartLevel="-1" EndLevel="1"/>)", "ASSERT failed"},
        {"level beyond 32 bits",
         Reader::Command,
         R"(<Pan StartLevel="99999999999" EndLevel="1"/>)",
         "ASSERT failed"},
        {"level that is no number", Reader::Command, R"(<Pan StartLevel="x" EndLevel="1"/>)", ""},
        {"negative cell",
         Reader::Command,
         R"(<Pan StartLevel="0" EndLevel="1" Cell="-2"/>)",
         "ASSERT failed"},
        {"strobe without end rate",
         Reader::Command,
         R"(<SetShutterStrobe StartLevel="0" EndLevel="1" ToStartLevelRate="1"/>)",
         "ASSERT failed"},
        {"strobe rate infinite",
         Reader::Command,
         R"(<SetShutterStrobe StartLevel="0" EndLevel="1" ToStartLevelRate="inf" ToEndLevelRate="1"/>)",
         "ASSERT failed"},
        {"strobe rate not a number",
         Reader::Command,
         R"(<SetShutterStrobe StartLevel="0" EndLevel="1" ToStartLevelRate="nan" ToEndLevelRate="1"/>)",
         "ASSERT failed"},
        {"strobe rate too large",
         Reader::Command,
         R"(<SetShutterStrobe StartLevel="0" EndLevel="1" ToStartLevelRate="1e30" ToEndLevelRate="1"/>)",
         "ASSERT failed"},
        {"strobe rate negative",
         Reader::Command,
         R"(<SetShutterStrobe StartLevel="0" EndLevel="1" ToStartLevelRate="-3" ToEndLevelRate="1"/>)",
         "ASSERT failed"},
        {"wheel mode lower case",
         Reader::Command,
         R"(<SetWheelShutterMode StartLevel="0" EndLevel="1" Mode="indexed"/>)",
         "ASSERT failed"},
        {"wheel mode command without ToMode",
         Reader::Command,
         R"(<SetWheelMode StartLevel="0" EndLevel="1"/>)",
         "ASSERT failed"},
        {"spin direction sideways",
         Reader::Command,
         R"(<SetWheelSpinDirection StartLevel="0" EndLevel="1" ToDirection="Sideways"/>)",
         "ASSERT failed"},
        {"position without end",
         Reader::Command,
         R"(<SetWheelPosition StartLevel="0" EndLevel="1" ToStartLevelPosition="1"/>)",
         "ASSERT failed"},
        {"position too large",
         Reader::Command,
         R"(<SetWheelPosition StartLevel="0" EndLevel="1" ToStartLevelPosition="1e30" ToEndLevelPosition="1"/>)",
         "ASSERT failed"},
        {"speed without end",
         Reader::Command,
         R"(<SetWheelSpeed StartLevel="0" EndLevel="1" ToStartLevelSpeed="1"/>)",
         "ASSERT failed"},
        {"channel reads",
         Reader::Channel,
         R"(<Channel Name="Dim" Type="8Bit"><SetLightIntensityLevel StartLevel="0" EndLevel="255"/></Channel>)",
         ""},
        {"channel without name", Reader::Channel, R"(<Channel Type="8Bit"/>)", "ASSERT failed"},
        {"channel without type", Reader::Channel, R"(<Channel Name="Dim"/>)", "ASSERT failed"},
        {"channel type lower case", Reader::Channel, R"(<Channel Name="Dim" Type="8bit"/>)", "ASSERT failed"},
        {"comment in channel",
         Reader::Channel,
         R"(<Channel Name="Dim" Type="8Bit"><!-- x --></Channel>)",
         "ASSERT failed"},
        {"partner is itself",
         Reader::Channel,
         R"(<Channel Name="Dim" Type="16BitMsb" OsbChannelIndex="1"/>)",
         "ASSERT failed"},
        {"negative partner",
         Reader::Channel,
         R"(<Channel Name="Dim" Type="16BitMsb" OsbChannelIndex="-4"/>)",
         "ASSERT failed"},
        {"mode without layout", Reader::Mode, R"(<DmxMode Name="M" DmxChannels="3"/>)", ""},
        {"mode without name", Reader::Mode, R"(<DmxMode DmxChannels="3"/>)", "ASSERT failed"},
        {"mode without channel count", Reader::Mode, R"(<DmxMode Name="M"/>)", "ASSERT failed"},
        {"comment in layout",
         Reader::Mode,
         R"(<DmxMode Name="M" DmxChannels="1"><ChannelLayout><!-- x --></ChannelLayout></DmxMode>)",
         "ASSERT failed"},
        {"other element in layout",
         Reader::Mode,
         R"(<DmxMode Name="M" DmxChannels="1"><ChannelLayout><Chanel Name="a" Type="8Bit"/></ChannelLayout></DmxMode>)",
         "ASSERT failed"},
        {"wheel reads",
         Reader::Wheel,
         R"(<Wheel Index="1"><Slots><Open/><Filter Identifier="{11111111-2222-3333-4444-555555555555}" Brand="B"/><Gobo Identifier="{1}" Brand="B"/></Slots></Wheel>)",
         ""},
        {"wheel without index", Reader::Wheel, R"(<Wheel><Slots/></Wheel>)", "ASSERT failed"},
        {"wheel without slots", Reader::Wheel, R"(<Wheel Index="1"/>)", "ASSERT failed"},
        {"comment in slots",
         Reader::Wheel,
         R"(<Wheel Index="1"><Slots><!-- x --></Slots></Wheel>)",
         "ASSERT failed"},
        {"unknown slot",
         Reader::Wheel,
         R"(<Wheel Index="1"><Slots><Prism/></Slots></Wheel>)",
         "ASSERT failed"},
        {"gobo without brand",
         Reader::Wheel,
         R"(<Wheel Index="1"><Slots><Gobo Identifier="{1}"/></Slots></Wheel>)",
         "ASSERT failed"},
        {"filter without identifier",
         Reader::Wheel,
         R"(<Wheel Index="1"><Slots><Filter Brand="B"/></Slots></Wheel>)",
         "ASSERT failed"},
        {"filter the map lacks",
         Reader::Wheel,
         R"(<Wheel Index="1"><Slots><Filter Identifier="{21111111-2222-3333-4444-555555555555}" Brand="B"/></Slots></Wheel>)",
         "Colour not found"},
        {"filter text no colour",
         Reader::Wheel,
         R"(<Wheel Index="1"><Slots><Filter Identifier="{99999999-2222-3333-4444-555555555555}" Brand="B"/></Slots></Wheel>)",
         "Colour not found"},
    };
    // The other cases follow the same pattern. A channel needs Name and a Type matched by case,
    // and it refuses a comment inside it and partner indexes of 1 or below zero. A mode reads
    // without a layout but needs Name and DmxChannels, and its layout takes no comments or other
    // elements. A wheel needs Index and Slots, and takes Open, Filter and Gobo slots but not
    // Prism. A Gobo needs Brand, and a Filter needs an Identifier.
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        QDomDocument document;
        // The document is declared before the element and lasts the whole iteration, so the
        // element passed to Read stays inside a live document.
        QDomElement const element = Parse(document, QString::fromUtf8(c.xml));
        EXPECT_EQ(FaultOf([&] { Read(c.reader, element); }), c.fault);
    }
}

// Parses one snippet and hands the element to CreateCommand, whose new command the caller then
// owns through the unique_ptr.
std::unique_ptr<lxe::ChannelCommand> ReadCommand(char const* xml)
{
    QDomDocument document;
    return lxe::ChannelCommand::CreateCommand(Parse(document, QString::fromUtf8(xml)));
}

TEST_F(CommandReadTest, LevelsAndCells)
{
    struct Case {
        char const* xml;
        lxe::ChannelFunctionCommandType type;
        int start;
        int end;
        int cell;
    };
    // Traced cases: "+7" and " 8 " read as 7 and 8, so a sign and surrounding spaces are accepted.
    // "1.5" and an empty end level both read as 0. Cell comes back one lower, so 3 gives 2, while
    // 0 and text that is no number give -1, the same value a Pan without Cell gets.
    Case const cases[] = {
        {R"(<Pan StartLevel="10" EndLevel="65535"/>)", lxe::kPan, 10, 65535, -1},
        {R"(<Pan StartLevel="+7" EndLevel=" 8 " Cell="0"/>)", lxe::kPan, 7, 8, -1},
        {R"(<Pan StartLevel="1.5" EndLevel="" Cell="3"/>)", lxe::kPan, 0, 0, 2},
        {R"(<Whatever StartLevel="1" EndLevel="2" Cell="x"/>)", lxe::kNoCommand, 1, 2, -1},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.xml);
        auto const command = ReadCommand(c.xml);
        EXPECT_EQ(command->GetType(), c.type);
        EXPECT_EQ(command->GetStartLevel(), c.start);
        EXPECT_EQ(command->GetEndLevel(), c.end);
        EXPECT_EQ(command->GetCell(), c.cell);
    }
}

TEST_F(CommandReadTest, RatesTruncateAndPositionsRound)
{
    struct Case {
        char const* start;
        char const* end;
        int startRate;
        int endRate;
        int startPosition;
        int endPosition;
    };
    // Rates are read times 100 and cut down, while positions are read times 100 and rounded. So
    // 0.999 gives a rate of 99 but a position of 100, 655 gives 65500 for both, and text that is
    // no number gives 0.
    Case const cases[] = {
        {"1.5", "0.5", 150, 50, 150, 50},
        {"0.999", "2", 99, 200, 100, 200},
        {"2.5", "655", 250, 65500, 250, 65500},
        {"x", "0", 0, 0, 0, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.start);
        // The same pair of texts goes into a strobe snippet and a wheel position snippet, so each
        // case compares truncation and rounding of one input.
        QString const strobe =
            QStringLiteral(
                R"(<SetShutterStrobe StartLevel="0" EndLevel="1" ToStartLevelRate="%1" ToEndLevelRate="%2"/>)")
                .arg(c.start, c.end);
        auto const s = ReadCommand(strobe.toUtf8().constData());
        auto const* rates = dynamic_cast<lxe::ChannelShutterStrobeCommand const*>(s.get());
        ASSERT_NE(rates, nullptr);
        EXPECT_EQ(rates->GetStartRate(), c.startRate);
        EXPECT_EQ(rates->GetEndRate(), c.endRate);
        QString const position =
            QStringLiteral(
                R"(<SetWheelPosition StartLevel="0" EndLevel="1" ToStartLevelPosition="%1" ToEndLevelPosition="%2"/>)")
                .arg(c.start, c.end);
        auto const p = ReadCommand(position.toUtf8().constData());
        auto const* positions = dynamic_cast<lxe::SetWheelPosititionCommand const*>(p.get());
        ASSERT_NE(positions, nullptr);
        EXPECT_EQ(positions->GetStartPosition(), c.startPosition);
        EXPECT_EQ(positions->GetEndPosition(), c.endPosition);
    }
}

// WheelIndex is read one lower, so 2 gives 1 and 3 gives 2. For SetWheelMode, GetWheelMode reports
// ToMode's Mixed rather than Mode's Indexed. A spin direction without index or mode gets kNoWheel
// and kNoMode. Speeds may be negative. Frame speed and depth position commands are wheel commands
// too, but Pan is not, even with a WheelIndex.
TEST_F(CommandReadTest, WheelCommandsReadTheirOwnAttributes)
{
    auto const mode = ReadCommand(
        R"(<SetWheelMode StartLevel="0" EndLevel="1" WheelIndex="2" Mode="Indexed" ToMode="Mixed"/>)");
    auto const* wheelMode = dynamic_cast<lxe::ChannelWheelModeCommand const*>(mode.get());
    ASSERT_NE(wheelMode, nullptr);
    EXPECT_EQ(wheelMode->GetWheelIndex(), 1);
    EXPECT_EQ(wheelMode->GetWheelMode(), lxe::ChannelWheelCommand::kMixed);

    auto const spin =
        ReadCommand(R"(<SetWheelSpinDirection StartLevel="0" EndLevel="1" ToDirection="Forward"/>)");
    auto const* direction = dynamic_cast<lxe::SetWheelSpinDirectionCommand const*>(spin.get());
    ASSERT_NE(direction, nullptr);
    EXPECT_TRUE(direction->IsForward());
    EXPECT_EQ(direction->GetWheelIndex(), lxe::ChannelWheelCommand::kNoWheel);
    EXPECT_EQ(direction->GetWheelMode(), lxe::ChannelWheelCommand::kNoMode);

    auto const speed = ReadCommand(
        R"(<SetWheelSpeed StartLevel="0" EndLevel="1" ToStartLevelSpeed="-20" ToEndLevelSpeed="30" Mode="Spinning"/>)");
    auto const* speeds = dynamic_cast<lxe::SetWheelSpeedCommand const*>(speed.get());
    ASSERT_NE(speeds, nullptr);
    EXPECT_EQ(speeds->GetStartSpeed(), -20);
    EXPECT_EQ(speeds->GetEndSpeed(), 30);
    EXPECT_EQ(speeds->GetWheelMode(), lxe::ChannelWheelCommand::kSpinning);

    auto const frame = ReadCommand(R"(<SetWheelFrameSpeed StartLevel="0" EndLevel="1" WheelIndex="3"/>)");
    auto const* frameCommand = dynamic_cast<lxe::ChannelWheelCommand const*>(frame.get());
    ASSERT_NE(frameCommand, nullptr);
    EXPECT_EQ(frameCommand->GetWheelIndex(), 2);

    auto const depth = ReadCommand(R"(<SetWheelDepthPosition StartLevel="0" EndLevel="1"/>)");
    EXPECT_NE(dynamic_cast<lxe::ChannelWheelCommand const*>(depth.get()), nullptr);
    auto const pan = ReadCommand(R"(<Pan StartLevel="0" EndLevel="1" WheelIndex="3"/>)");
    EXPECT_EQ(dynamic_cast<lxe::ChannelWheelCommand const*>(pan.get()), nullptr);
}

// Contains works across command types: the 10 to 100 range of the iris command covers the lamp's
// 10 to 20, but not the other way round. IsCommandOfClass faults on class value 9, an unknown name
// gives an empty command string, and ConvertWheelModeStr faults on a trailing space and maps
// Continuous to 4.
TEST_F(CommandReadTest, CommandQuestions)
{
    auto const outer = ReadCommand(R"(<SetIrisLevel StartLevel="10" EndLevel="100"/>)");
    auto const inner = ReadCommand(R"(<SetLampOn StartLevel="10" EndLevel="20"/>)");
    EXPECT_TRUE(outer->Contains(*inner));
    EXPECT_FALSE(inner->Contains(*outer));
    EXPECT_TRUE(outer->IsCommandOfClass(lxe::kIrisCommandClass));
    EXPECT_FALSE(inner->IsCommandOfClass(lxe::kIrisCommandClass));
    EXPECT_EQ(FaultOf([&] { outer->IsCommandOfClass(lxe::ChannelCommandClass(9)); }), "ASSERT failed");
    EXPECT_EQ(outer->GetCommandStr(), QStringLiteral("SetIrisLevel"));
    EXPECT_TRUE(ReadCommand(R"(<Nope StartLevel="1" EndLevel="2"/>)")->GetCommandStr().isEmpty());
    EXPECT_EQ(FaultOf([] { lxe::ChannelCommand::ConvertWheelModeStr(QStringLiteral("Mixed ")); }),
              "ASSERT failed");
    EXPECT_EQ(lxe::ChannelCommand::ConvertWheelModeStr(QStringLiteral("Continuous")), 4);
}

} // namespace
