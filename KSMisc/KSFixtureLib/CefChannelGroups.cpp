/*
 * Sorts the given channel offsets of a mode into one list per command class. Each channel's
 * commands are counted into a CommandStats. When Classify names a class, the offset is appended to
 * that class's list. GetChannels then returns one list by reference.
 */
#include "KSFixtureLib/CefChannelGroups.h"

#include "KSFixtureLib/CefFixtureMode.h"

#include "Base/Assert.h"

namespace lxe {

CefChannelGroups::CefChannelGroups(std::set<int> const& channels, FixtureDmxMode const& mode)
{
    // A std::set iterates in ascending order, so each list stays sorted by offset. A channel that
    // Classify rejects is added to no list.
    for (int channel : channels) {
        CommandStats stats;
        mode.GetChannel(static_cast<unsigned>(channel)).GetChannelCommandStatistics(stats);
        ChannelCommandClass commandClass;
        if (stats.Classify(commandClass))
            mChannels[commandClass].push_back(static_cast<unsigned>(channel));
    }
}

std::vector<unsigned> const& CefChannelGroups::GetChannels(ChannelCommandClass commandClass) const
{
    KS_ASSERT(commandClass >= 0 && commandClass < kNumberOfCommandClasses);
    return mChannels[commandClass];
}

} // namespace lxe
