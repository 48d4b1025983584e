#pragma once

// lxe::CefChannelGroups: a mode's not yet used channels sorted by the command
// class their commands mostly belong to, each list in ascending offset order.
// Channels of no class are in no list.

#include "KSFixtureLib/CefCommandClass.h"

#include <array>
#include <set>
#include <vector>

namespace lxe {

class FixtureDmxMode;

class CefChannelGroups {
public:
    CefChannelGroups(std::set<int> const& channels, FixtureDmxMode const& mode);

    std::vector<unsigned> const& GetChannels(ChannelCommandClass commandClass) const;

private:
    std::array<std::vector<unsigned>, kNumberOfCommandClasses> mChannels;
};

} // namespace lxe
