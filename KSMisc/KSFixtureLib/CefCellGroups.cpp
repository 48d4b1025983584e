/*
 * Builds a map from each channel's cell mask to the grouped commands the channel carries. It walks
 * kGroupedCommands in order, so within a group intensity comes before white, red, green and blue.
 * AttributeTypeOf maps a command back through the same table.
 */
#include "KSFixtureLib/CefCellGroups.h"

#include "KSFixtureLib/CefFault.h"
#include "KSFixtureLib/CefFixtureMode.h"

#include "Base/Assert.h"

namespace lxe {

namespace {

struct GroupedCommand {
    ChannelFunctionCommandType command;
    std::uint32_t attributeType;
};

// In the order the groups are filled.
constexpr GroupedCommand kGroupedCommands[] = {
    {kSetLightIntensityLevel, 1},
    {kSetWhiteLightLevel, 87},
    {kSetRedLightLevel, 14},
    {kSetGreenLightLevel, 15},
    {kSetBlueLightLevel, 16},
};

constexpr std::int32_t kLastMaskCell = 63;

CellGroup MaskOf(FixtureChannel const& channel)
{
    CellGroup mask = 0;
    for (std::size_t i = 0; i < channel.GetCommandCount(); ++i) {
        ChannelCommand const& command = channel.GetCommand(i);
        CefCheck(command.HasCell());
        // The cap keeps the shift below 64, the width of the mask.
        if (command.GetCell() > kLastMaskCell)
            ThrowCefFault(kCefCellOutOfRange);
        // Each command's cell sets one bit. For example, a channel with commands for cells 0 and 2
        // gets mask 5 and shares a group only with channels over exactly those cells.
        mask |= CellGroup{1} << command.GetCell();
    }
    return mask;
}

} // namespace

CellGroups::CellGroups(FixtureDmxMode const& mode)
{
    for (GroupedCommand const& grouped : kGroupedCommands) {
        for (unsigned channel : mode.GetChannelsWhichOnlyHaveCommandOfType(grouped.command))
            mGroups[MaskOf(mode.GetChannel(channel))].emplace_back(grouped.command, channel);
    }
}

std::uint32_t CellGroups::AttributeTypeOf(ChannelFunctionCommandType type)
{
    for (GroupedCommand const& grouped : kGroupedCommands) {
        if (grouped.command == type)
            return grouped.attributeType;
    }
    KS_ASSERT_TEXT(false, "grouped command");
    return 0;
}

} // namespace lxe
