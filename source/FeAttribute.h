#pragma once

// Fe::Attribute: one attribute of an editable cell: its type, its channels as
// 0-based offsets within the mode (kNoChannel for none), its DMX range, its own
// value list and the name of the fixture wheel it uses instead, if any. Both
// channel fields keep their values whatever the channel count.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Client/AttributeType.h"
#include "source/FeAttributeValuesList.h"
#include "source/FeDataItem.h"

#include <memory>
#include <set>

namespace lxe {
class FixtureAttribute;
}

namespace Fe {

constexpr int kNoChannel = -1;
// Channels 0 to 511 exist; anything else is none.
constexpr int kChannelLimit = 512;

// The set of a fixture's wheel names that the checks look references up in.
using WheelNames = std::set<CAF::String>;

class Attribute : public FixtureEditorDataItem {
public:
    // An 8-bit attribute without channels, range 0 to 255, empty own list.
    explicit Attribute(lxe::AttributeType type);
    // A channel of 512 or above becomes none. The own list is a copy of the
    // effective one: the referenced wheel when the definition has it.
    explicit Attribute(lxe::FixtureAttribute const& attribute);

    int GetViewId() const override { return kViewAttribute; }

    // Channels outside 0 to 511 are stored as none (65535). With a wheel
    // reference the own list is not stored.
    std::unique_ptr<lxe::FixtureAttribute> ToFixtureAttribute() const;

    void Set(lxe::AttributeType type, int numChannels, int coarse, int fine);

    // Coarse, then fine when the count is not 1; none below a count of 1.
    struct UsedChannels {
        int count = 0;
        int channels[2] = {kNoChannel, kNoChannel};

        int const* begin() const { return channels; }
        int const* end() const { return channels + count; }
    };
    UsedChannels GetUsedChannels() const;

    // No channels, or a used channel that is none.
    bool IsUndefined() const;
    // A wheel type whose reference names no wheel, or without a reference
    // and without own ranges.
    bool HasUndefinedWheel(WheelNames const& wheelNames) const;

    lxe::AttributeType mType;
    AttributeValuesList mValues;
    CAF::String mWheelRef;
    CAF::String mDescription;
    int mRangeStart = 0;
    int mRangeEnd = 255;
    int mNumChannels = 1;
    int mCoarse = kNoChannel;
    int mFine = kNoChannel;
};

// Color Wheel and Color Wheel 2 to 4: the types that draw values from a wheel.
bool IsWheelType(lxe::AttributeType type);

// Whether a channel field names a channel (negative ones name none).
inline bool IsDefinedChannel(int channel)
{
    return channel >= 0;
}

} // namespace Fe
