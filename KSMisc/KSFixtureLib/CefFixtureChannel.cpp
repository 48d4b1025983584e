/*
 * Builds one fixture channel from its XML element: name, byte type, an optional partner index,
 * then one ChannelCommand per child node. The queries scan the owned command list for types,
 * cells, wheel indexes and class counts. Several of them call CefCheck, which throws the fixed
 * fault string when the file breaks an expectation, and the reader catches it per fixture. The
 * value-list builders turn matching commands' DMX level ranges into AttrValueRange entries for
 * colour wheels and shutters.
 */
#include "KSFixtureLib/CefFixtureChannel.h"

#include "KSFixtureLib/CefCommandTree.h"
#include "KSFixtureLib/CefFault.h"
#include "KSFixtureLib/CefFixtureWheel.h"
#include "KSFixtureLib/CefXmlValues.h"

#include <algorithm>
#include <limits>
#include <ostream>
#include <set>

namespace lxe {

namespace {

FixtureChannel::ByteType ReadByteType(QString const& text)
{
    // Any text other than the three known byte types throws the CEF fault.
    if (text == QLatin1String("8Bit"))
        return FixtureChannel::k8Bit;
    if (text == QLatin1String("16BitLsb"))
        return FixtureChannel::k16BitLsb;
    CefCheck(text == QLatin1String("16BitMsb"));
    return FixtureChannel::k16BitMsb;
}

bool IsFrameCommand(ChannelCommand const& command)
{
    return command.GetType() >= kSetWheelFrameMode && command.GetType() <= kSetWheelFrameSpeed;
}

} // namespace

FixtureChannel::FixtureChannel(unsigned index, QDomElement const& channel) : mIndex(index)
{
    mName = CefRequiredAttribute(channel, QStringLiteral("Name"));
    mByteType = ReadByteType(CefRequiredAttribute(channel, QStringLiteral("Type")));
    QString const partner = QStringLiteral("OsbChannelIndex");
    if (channel.hasAttribute(partner)) {
        // The attribute is 1-based. For example, 3 gives mPartner 2, while 0 passes and gives -1.
        // A value that points at this channel's own index is refused.
        std::int32_t const number = CefInteger(channel.attribute(partner));
        CefCheck(number >= 0);
        mPartner = number - 1;
        CefCheck(mPartner != static_cast<std::int64_t>(mIndex));
    }
    // Every child node reaches CreateCommand, comments and text included; a non-element arrives as
    // a null QDomElement.
    for (QDomNode node = channel.firstChild(); !node.isNull(); node = node.nextSibling())
        AddChannelCommand(node.toElement());
}

void FixtureChannel::AddChannelCommand(QDomElement const& element)
{
    mCommands.push_back(ChannelCommand::CreateCommand(element));
}

template <class Test>
bool FixtureChannel::AllCommands(Test test) const
{
    return std::all_of(
        mCommands.begin(), mCommands.end(), [&](auto const& command) { return test(*command); });
}

bool FixtureChannel::HasCommand(ChannelFunctionCommandType type) const
{
    // True when any command has the type; an empty channel gives false.
    return !AllCommands([type](ChannelCommand const& c) { return c.GetType() != type; });
}

bool FixtureChannel::IsSimpleChannel() const
{
    // Every command shares the first command's type. An empty channel is not simple.
    return !mCommands.empty() && IsExclusive(mCommands.front()->GetType());
}

bool FixtureChannel::IsExclusive(ChannelFunctionCommandType type) const
{
    // True for an empty channel, since there is nothing to test.
    return AllCommands([type](ChannelCommand const& c) { return c.GetType() == type; });
}

bool FixtureChannel::CheckSimpleAndControlsSingleCell(ChannelFunctionCommandType type) const
{
    return mCommands.size() == 1 && mCommands.front()->GetType() == type;
}

bool FixtureChannel::CheckSimpleAndControlsAllCells(ChannelFunctionCommandType type, unsigned cellCount) const
{
    // Requires a simple channel of the given type in which every command has a cell. The distinct
    // cells must then be exactly 0 through cellCount-1, and duplicates are tolerated. For example,
    // with count 3, {0,1,2} passes, while {0,1,3} fails because its highest cell is not 2.
    if (!HasCommand(type) || !IsSimpleChannel()
        || !AllCommands([](ChannelCommand const& c) { return c.HasCell(); }))
        return false;
    std::set<std::int32_t> cells;
    for (auto const& command : mCommands)
        cells.insert(command->GetCell());
    return cells.size() == cellCount && *cells.begin() == 0
        && static_cast<std::uint32_t>(*cells.rbegin()) == cellCount - 1;
}

std::int32_t FixtureChannel::GetCell() const
{
    // Throws unless the channel has exactly one command and that command has a cell.
    CefCheck(mCommands.size() == 1 && mCommands.front()->HasCell());
    return mCommands.front()->GetCell();
}

unsigned FixtureChannel::GetNumberOfControlledCells() const
{
    std::set<std::int32_t> cells;
    // Counts distinct cell values; a duplicated cell counts once.
    for (auto const& command : mCommands)
        cells.insert(command->GetCell());
    return static_cast<unsigned>(cells.size());
}

// Only cells below the count are kept, so a large cell number costs nothing.
bool FixtureChannel::ChannelControlsAllCells(unsigned cellCount) const
{
    CefCheck(IsSimpleChannel());
    std::set<std::uint32_t> covered;
    for (auto const& command : mCommands) {
        if (!command->HasCell())
            return false;
        // A negative cell turns into a huge unsigned value and is left out. For example, with
        // count 4 and cells 0,1,2,3,7, the covered set holds 4 entries, so the result is true.
        if (static_cast<std::uint32_t>(command->GetCell()) < cellCount)
            covered.insert(static_cast<std::uint32_t>(command->GetCell()));
    }
    return covered.size() == cellCount;
}

std::vector<std::int32_t> FixtureChannel::GetCellsOnChannel() const
{
    std::vector<std::int32_t> cells;
    for (auto const& command : mCommands) {
        // Throws on the first command without a cell; otherwise the result has one entry per
        // command, in command order.
        CefCheck(command->HasCell());
        cells.push_back(command->GetCell());
    }
    return cells;
}

unsigned FixtureChannel::CountCommandsOfClass(ChannelCommandClass commandClass) const
{
    return static_cast<unsigned>(
        std::count_if(mCommands.begin(), mCommands.end(), [commandClass](auto const& c) {
            return c->IsCommandOfClass(commandClass);
        }));
}

bool FixtureChannel::IsWheelChannel(std::int32_t& wheelIndex) const
{
    if (mCommands.empty()) {
        wheelIndex = 0;
        return false;
    }
    auto const* first = dynamic_cast<ChannelWheelCommand const*>(mCommands.front().get());
    // The first command sets the reference index. A first command that is not a wheel command
    // gives kNoWheel.
    std::int32_t const wheel = first ? first->GetWheelIndex() : ChannelWheelCommand::kNoWheel;
    bool conflict = false;
    for (std::size_t i = 1; i < mCommands.size(); ++i) {
        auto const* command = dynamic_cast<ChannelWheelCommand const*>(mCommands[i].get());
        // Later commands of another kind, or with kNoWheel, never conflict. If the first command
        // has kNoWheel, any later real index counts as a conflict. wheelIndex is set even when the
        // result is false.
        if (command && command->GetWheelIndex() != ChannelWheelCommand::kNoWheel
            && command->GetWheelIndex() != wheel)
            conflict = true;
    }
    wheelIndex = wheel;
    return !conflict;
}

bool FixtureChannel::IsFrameRotateChannel(std::int32_t& wheelIndex) const
{
    // Adds the requirement that every command lies in the frame range; an empty channel fails in
    // IsWheelChannel.
    return IsWheelChannel(wheelIndex) && AllCommands(IsFrameCommand);
}

void FixtureChannel::GetChannelCommandStatistics(CommandStats& stats) const
{
    // The stats are cleared first, so an object reused for several channels does not add up their
    // counts.
    stats.Clear();
    for (auto const& command : mCommands)
        stats.Count(command->GetType());
}

bool FixtureChannel::FindValue(ChannelFunctionCommandType type, std::uint8_t& value) const
{
    for (auto const& command : mCommands) {
        if (command->GetType() == type) {
            // Only the first command of the type is used. The sum is taken in unsigned, so for
            // levels 200 and 255 the middle is 227.
            unsigned const middle = (unsigned{command->GetStartLevel()} + command->GetEndLevel()) / 2;
            value = static_cast<std::uint8_t>(middle & 0xFF);
            return true;
        }
    }
    return false;
}

AttributeValuesList FixtureChannel::CreateColourAttributeValueList(FixtureWheel const& wheel,
                                                                   std::ostream& /*report*/) const
{
    AttributeValuesList list;
    for (auto const& command : mCommands) {
        auto const* position = dynamic_cast<SetWheelPosititionCommand const*>(command.get());
        // Both the dynamic class and the command type must match before the command is used.
        if (!position || command->GetType() != kSetWheelPosition)
            continue;
        auto const start = static_cast<std::uint32_t>(position->GetStartPosition());
        auto const end = static_cast<std::uint32_t>(position->GetEndPosition());
        // Only positions that are whole multiples of 100 are used, and only the start picks the
        // slot. For example, 100 gives slot 0 and 300 gives slot 2, while 150 is skipped.
        if (start % 100 != 0 || end % 100 != 0)
            continue;
        auto const slot = static_cast<std::int64_t>(start / 100) - 1;
        // A start of 0 gives slot -1. A slot past the wheel's last also fails. Either one throws
        // the assert fault.
        CefCheck(slot >= 0 && slot < static_cast<std::int64_t>(wheel.GetSlotCount()));
        WheelItem const& item = wheel.GetSlot(static_cast<std::size_t>(slot));
        utl::Colour colour(item.GetColour().rgb());
        list.Add(AttrValueRange(
            command->GetStartLevel(), command->GetEndLevel(), CefText(item.GetName()), colour));
    }
    return list;
}

AttributeValuesList FixtureChannel::GenerateShutterValuesList() const
{
    AttributeValuesList list;
    for (auto const& command : mCommands) {
        ChannelFunctionCommandType const type = command->GetType();
        if (type != kSetShutterOpen && type != kSetShutterClosed && type != kSetShutterStrobe)
            continue;
        AttrValueRange range(command->GetStartLevel(), command->GetEndLevel(), type);
        if (auto const* strobe = dynamic_cast<ChannelShutterStrobeCommand const*>(command.get())) {
            // Inverts when the strobe starts in the 100–199 rate band and ends at 99 or below. For
            // example, start 150 and end 20 invert, while start 50 does not.
            range.SetInvert(strobe->GetStartRate() >= 100 && strobe->GetStartRate() <= 199
                            && strobe->GetEndRate() <= 99);
        }
        list.Add(range);
    }
    return list;
}

AttributeValuesList FixtureChannel::CreateAttributeValueList(std::ostream& report) const
{
    // The tree and the fixed text go only into the report; the returned list is always empty.
    CommandTreeNode root;
    for (auto const& command : mCommands)
        root.InsertNode(command.get());
    report << "Are all wheel mode commands: N\r\n"
           << "All single channel: Y\r\n"
           << "All depth OK: Y\r\n"
           << "/r/n";
    root.DumpTree(report);
    return AttributeValuesList();
}

} // namespace lxe
