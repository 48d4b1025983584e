#pragma once

// Fe::AttributeEntryArray: the attributes of one editable cell, in cell order,
// each in its own stable place, with the channel queries of the cell.

#include "source/FeAttribute.h"
#include "source/FeStableArray.h"

namespace Fe {

class AttributeEntryArray : public StableArray<Attribute> {
public:
    // The first attribute of the type, or null.
    Attribute const* Find(lxe::AttributeType type) const;
    Attribute* Find(lxe::AttributeType type);

    // The highest used channel; kNoChannel when none is used.
    int GetMaxChannel() const;
    // The lowest defined used channel; kNoChannel when there is none.
    int GetMinChannel() const;
    // Whether a coarse or fine field holds the channel, whatever the count.
    bool IsChannelUsed(int channel) const;
    bool HasUndefinedAttributes() const;
    bool HasUndefinedWheels(WheelNames const& wheelNames) const;
};

} // namespace Fe
