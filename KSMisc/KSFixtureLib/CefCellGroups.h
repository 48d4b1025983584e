#pragma once

// lxe::CellGroups: a multi-cell mode's intensity and colour channels grouped
// by the set of cells they address (a 64-bit mask, bit n for cell n), so that
// channels serving the same cells end in one cell of the converted mode.

#include "KSEngineBase/Fixture/ChannelFunctionCommandType.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace lxe {

class FixtureDmxMode;

using CellGroup = std::uint64_t;

class CellGroups {
public:
    using Member = std::pair<ChannelFunctionCommandType, unsigned>;
    using Map = std::map<CellGroup, std::vector<Member>>;

    // Fails the fixture for a grouped command without a cell, and with "Cell
    // out of range error" for a cell above 63.
    explicit CellGroups(FixtureDmxMode const& mode);

    Map const& GetGroups() const { return mGroups; }
    // The attribute type a grouped command becomes.
    static std::uint32_t AttributeTypeOf(ChannelFunctionCommandType type);

private:
    Map mGroups;
};

} // namespace lxe
