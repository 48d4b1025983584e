/*
 * Tests how a FixtureChannel reads the commands of a Channel element: which wheel it follows,
 * whether wheel positions lie on a given wheel, how its commands nest by level range, its
 * diagnostic report and its cell coverage. Each channel is built by ChannelOf from command XML
 * wrapped in a Channel element. Faults are caught as the text FaultOf returns.
 */
#include "CefTestUtil.h"

#include "KSFixtureLib/CefColourMap.h"
#include "KSFixtureLib/CefCommandTree.h"
#include "KSFixtureLib/CefFixtureChannel.h"
#include "KSFixtureLib/CefFixtureWheel.h"

#include <sstream>

namespace {

using cef_test::FaultOf;

// Holds the document next to the element, because the document keeps the parsed element alive;
// Parse expects the XML to be well-formed.
struct Sample {
    QDomDocument document;
    QDomElement element;
    explicit Sample(char const* xml) { element = cef_test::Parse(document, QString::fromUtf8(xml)); }
};

lxe::FixtureChannel ChannelOf(char const* commands)
{
    // The UTF-8 temporary lasts until the end of the full expression, so the pointer stays valid
    // through the Sample constructor.
    Sample const sample((QStringLiteral(R"(<Channel Name="C" Type="8Bit">)") + QString::fromUtf8(commands)
                         + QStringLiteral("</Channel>"))
                            .toUtf8()
                            .constData());
    return lxe::FixtureChannel(4, sample.element);
}

TEST(ChannelTest, WheelChannelFollowsTheFirstCommandsWheel)
{
    struct Case {
        char const* name;
        char const* commands;
        bool want;
        int wheel;
    };
    // WheelIndex is one-based in the XML and the out value is zero-based: WheelIndex="2" gives
    // wheel 1. Without any commands the result is false with wheel 0, while a first command naming
    // no wheel gives -1.
    Case const cases[] = {
        {"first names no wheel, second wheel 2",
         R"(<SetWheelShutterMode StartLevel="0" EndLevel="1"/><SetWheelShutterMode StartLevel="2" EndLevel="3" WheelIndex="2"/>)",
         false,
         -1},
        {"wheel 2 then intensity",
         R"(<SetWheelShutterMode StartLevel="0" EndLevel="1" WheelIndex="2"/><SetLightIntensityLevel StartLevel="2" EndLevel="3"/>)",
         true,
         1},
        {"later command names no wheel",
         R"(<SetWheelSpeed StartLevel="0" EndLevel="1" WheelIndex="1" ToStartLevelSpeed="0" ToEndLevelSpeed="1"/><SetWheelMode StartLevel="2" EndLevel="3" ToMode="Spinning"/>)",
         true,
         0},
        {"first is no wheel command", R"(<Pan StartLevel="0" EndLevel="1"/>)", true, -1},
        {"no commands", "", false, 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting at 99 shows that IsWheelChannel writes the out value in every case, since no
        // expected value is 99.
        std::int32_t wheel = 99;
        EXPECT_EQ(ChannelOf(c.commands).IsWheelChannel(wheel), c.want);
        EXPECT_EQ(wheel, c.wheel);
    }
}

TEST(ChannelTest, ColourListSlotMustLieOnTheWheel)
{
    // Clears the static colour map, so entries left by other tests do not change the lists built
    // here.
    lxe::CefColourMap::smColourMap.clear();
    // A wheel of three slots: positions 1 through 3 lie on it. The fraction 1.5 gives no range and
    // no fault, while 0 and 4 throw.
    Sample const wheelXml(
        R"(<Wheel Index="1"><Slots><Open/><Open/><Gobo Identifier="{1}" Brand="B"/></Slots></Wheel>)");
    lxe::FixtureWheel const wheel(wheelXml.element);
    struct Case {
        char const* position;
        char const* fault;
        unsigned ranges;
    };
    Case const cases[] = {
        {"1", "", 1},
        {"3", "", 1},
        {"1.5", "", 0},
        {"4", "ASSERT failed", 0},
        {"0", "ASSERT failed", 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.position);
        QString const xml =
            QStringLiteral(
                R"(<SetWheelPosition StartLevel="0" EndLevel="9" ToStartLevelPosition="%1" ToEndLevelPosition="%1"/>)")
                .arg(c.position);
        lxe::FixtureChannel const channel = ChannelOf(xml.toUtf8().constData());
        std::ostringstream report;
        unsigned count = 0;
        // When the action throws, the assignment never runs, so count stays 0.
        EXPECT_EQ(FaultOf([&] { count = channel.CreateColourAttributeValueList(wheel, report).GetCount(); }),
                  c.fault);
        EXPECT_EQ(count, c.ranges);
    }
}

TEST(ChannelTest, CommandTreeNestsByRange)
{
    // The commands are inserted in channel order, yet Macro (0–255) becomes the parent of Iris
    // (0–63) and LampOn (128–255). Pan (0–31) nests under Iris, and Unknown (200–210) nests under
    // LampOn, where it dumps with an empty name.
    lxe::FixtureChannel const channel = ChannelOf(R"(<SetIrisLevel StartLevel="0" EndLevel="63"/>)"
                                                R"(<SetLampOn StartLevel="128" EndLevel="255"/>)"
                                                R"(<Macro StartLevel="0" EndLevel="255"/>)"
                                                R"(<Pan StartLevel="0" EndLevel="31"/>)"
                                                R"(<Unknown StartLevel="200" EndLevel="210"/>)");
    lxe::CommandTreeNode root;
    for (std::size_t i = 0; i < channel.GetCommandCount(); ++i)
        EXPECT_TRUE(root.InsertNode(&channel.GetCommand(i)));
    std::ostringstream dump;
    root.DumpTree(dump);
    EXPECT_EQ(dump.str(),
              "Root:\r\n"
              " { \r\n"
              " Macro:\r\n"
              "  { \r\n"
              "  SetIrisLevel:\r\n"
              "   { \r\n"
              "   Pan:\r\n"
              "   } \r\n"
              "  SetLampOn:\r\n"
              "   { \r\n"
              "   :\r\n"
              "   } \r\n"
              "  } \r\n"
              " } \r\n");
    EXPECT_FALSE(root.IsSingleChainNode());
    EXPECT_EQ(root.ChainDepth(), 0);
    // Path Root, Macro, Iris: Iris has only Pan below it, so it forms a single chain.
    lxe::CommandTreeNode const& iris = root.GetChild(0).GetChild(0);
    EXPECT_TRUE(iris.IsSingleChainNode());
    EXPECT_EQ(iris.ChainDepth(), 2);
    lxe::ChannelFunctionCommandType unused = lxe::kNoCommand;
    EXPECT_FALSE(root.GetChild(0).AreAllChildCommandsTheSame(unused));
    EXPECT_TRUE(iris.AreAllChildCommandsTheSame(unused));
    lxe::CommandTreeNode pan(&channel.GetCommand(3));
    // Pan's range 0–31 cannot hold LampOn's 128–255, so the insert is refused.
    EXPECT_FALSE(pan.InsertNode(&channel.GetCommand(1)));
}

TEST(ChannelTest, DiagnosticListWritesTheTreeAndStaysEmpty)
{
    lxe::FixtureChannel const channel = ChannelOf(R"(<Pan StartLevel="0" EndLevel="31"/>)");
    std::ostringstream report;
    EXPECT_EQ(channel.CreateAttributeValueList(report).GetCount(), 0u);
    EXPECT_EQ(report.str(),
              "Are all wheel mode commands: N\r\nAll single channel: Y\r\nAll depth OK: Y\r\n/r/n"
              "Root:\r\n { \r\n Pan:\r\n } \r\n");
}

TEST(ChannelTest, CellCoverageIgnoresCellsBeyondTheCount)
{
    // Cell 2147483647 lies beyond any count tested and is ignored. Cells 1 and 2 cover a count of
    // 2, but a count of 3 lacks cell 3.
    lxe::FixtureChannel const channel =
        ChannelOf(R"(<SetRedLightLevel StartLevel="0" EndLevel="1" Cell="1"/>)"
                R"(<SetRedLightLevel StartLevel="0" EndLevel="1" Cell="2147483647"/>)"
                R"(<SetRedLightLevel StartLevel="0" EndLevel="1" Cell="2"/>)");
    EXPECT_TRUE(channel.ChannelControlsAllCells(2));
    EXPECT_FALSE(channel.ChannelControlsAllCells(3));
    EXPECT_FALSE(channel.CheckSimpleAndControlsAllCells(lxe::kSetRedLightLevel, 3));
    EXPECT_TRUE(ChannelOf("").IsExclusive(lxe::kPan));
    EXPECT_EQ(FaultOf([] { ChannelOf("").ChannelControlsAllCells(1); }), "ASSERT failed");
}

} // namespace
