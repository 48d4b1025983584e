// Arbitrary bytes read as a CEF fixture file: every wheel and mode is read and
// asked every question the converter asks, then every fixture is converted.
// Faults must come out as the fixed texts (or an unsupported class), never as
// a crash, an assertion or unbounded memory; a converted class must read back
// from its own JSON.

#include "FuzzFramework.h"
#include "KSFixtureLib/CefColourMap.h"
#include "KSFixtureLib/CefCommandTree.h"
#include "KSFixtureLib/CefFault.h"
#include "KSFixtureLib/CefFixtureConverter.h"
#include "KSFixtureLib/CefFixtureMode.h"
#include "KSFixtureLib/CefFixtureWheel.h"
#include "KSFixtureLib/CefXmlLoader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Runs an action and lets through only the three fixed fault texts thrown as a std::string, plus
// XCefFixtureConverter; any other string fails Check, and any other exception type escapes to the
// fuzzer.
template <class Action>
void Guarded(Action action)
{
    try {
        action();
    } catch (std::string const& text) {
        fuzzing::Check(text == lxe::kCefAssertFailed || text == lxe::kCefColourNotFound
                       || text == lxe::kCefCellOutOfRange);
    } catch (lxe::XCefFixtureConverter const&) {
    }
}

// Asks every question once for its side effects and ignores the answers; only the calls that can
// throw the fixed texts are wrapped in Guarded.
void AskChannel(lxe::FixtureChannel const& channel, lxe::FixtureWheel const* wheel)
{
    std::int32_t wheelIndex = 0;
    std::uint8_t value = 0;
    lxe::CommandStats stats;
    channel.IsWheelChannel(wheelIndex);
    channel.IsFrameRotateChannel(wheelIndex);
    channel.GetChannelCommandStatistics(stats);
    lxe::ChannelCommandClass commandClass;
    stats.Classify(commandClass);
    channel.GetNumberOfControlledCells();
    channel.FindValue(lxe::kSetLightIntensityLevel, value);
    channel.GenerateShutterValuesList();
    std::ostringstream report;
    channel.CreateAttributeValueList(report);
    Guarded([&] { channel.GetCell(); });
    Guarded([&] { channel.GetCellsOnChannel(); });
    Guarded([&] { channel.ChannelControlsAllCells(8); });
    channel.CheckSimpleAndControlsAllCells(lxe::kSetRedLightLevel, 4);
    // The colour list is only asked for when a Wheel element built before this mode in the same
    // fixture.
    if (wheel)
        Guarded([&] { channel.CreateColourAttributeValueList(*wheel, report); });
    // Builds a command tree from the channel's commands in index order, then asks for its depth.
    lxe::CommandTreeNode root;
    for (std::size_t i = 0; i < channel.GetCommandCount(); ++i)
        root.InsertNode(&channel.GetCommand(i));
    root.ChainDepth();
}

// The same number is reused as the output of each query, and each channel index below
// GetChannelCount is classified and then asked in turn.
void AskMode(lxe::FixtureDmxMode const& mode, lxe::FixtureWheel const* wheel)
{
    unsigned number = 0;
    mode.HasCommonIntensity(4, number);
    mode.HasCommonPan(number);
    mode.AreAnyCellGroupChannels(4);
    Guarded([&] { mode.FindChannel(lxe::kSetLightIntensityLevel, 1, number); });
    for (unsigned i = 0; i < mode.GetChannelCount(); ++i) {
        lxe::ChannelCommandClass commandClass;
        mode.StrictlyClassifyChannel(i, commandClass);
        AskChannel(mode.GetChannel(i), wheel);
    }
}

// A null class means the fixture is not supported, so the function returns quietly. A converted
// class must give back the same JSON when read from that JSON.
void ConvertFixture(QDomElement& fixture)
{
    std::ostringstream report;
    lxe::CefFixtureConverter converter(fixture, report);
    std::unique_ptr<lxe::FixtureClass> converted(converter.CreateClass());
    if (!converted)
        return;
    std::string const json = converted->JsonText();
    lxe::FixtureClass const readBack(CAF::String(json), 0);
    fuzzing::Check(readBack.JsonText() == json);
}

// Children are walked in document order, and wheel holds the last Wheel that built. A Wheel that
// throws leaves the earlier one, and a DmxMode before any Wheel gets null.
void ReadFixture(QDomElement& fixture)
{
    std::unique_ptr<lxe::FixtureWheel> wheel;
    for (QDomElement child = fixture.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("Wheel"))
            Guarded([&] { wheel = std::make_unique<lxe::FixtureWheel>(child); });
        else if (child.tagName() == QLatin1String("DmxMode"))
            Guarded([&] { AskMode(lxe::FixtureDmxMode(child), wheel.get()); });
    }
    // Conversion runs on the whole fixture element after all of its children have been asked.
    Guarded([&] { ConvertFixture(fixture); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    fuzzing::StartFrameworkOnce();
    // Gives colour lookups one known entry, filled only while the map is empty, so later inputs
    // reuse it.
    if (lxe::CefColourMap::smColourMap.empty())
        lxe::CefColourMap::smColourMap[QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}"))] =
            QStringLiteral("#ff0000");
    QDomDocument document;
    // Input that Load refuses ends the run without any check.
    if (!lxe::CefXmlLoader::Load(QByteArray(reinterpret_cast<char const*>(data), int(size)), document))
        return 0;
    // Only Fixture elements that are direct children of the root are read.
    for (QDomElement fixture = document.documentElement().firstChildElement(QStringLiteral("Fixture"));
         !fixture.isNull();
         fixture = fixture.nextSiblingElement(QStringLiteral("Fixture")))
        ReadFixture(fixture);
    return 0;
}
