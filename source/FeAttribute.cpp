/*
 * Converts attributes between the engine's stored form and the editable form. Channel numbers are
 * mapped each way: the editor uses kNoChannel for none, and storage uses 65535. The file also
 * holds the checks that decide whether an attribute's channels and wheel are defined.
 */
#include "source/FeAttribute.h"

#include "KSEngineBase/Fixture/FixtureAttribute.h"

#include <algorithm>
#include <cstdint>

namespace Fe {
namespace {

constexpr std::uint16_t kStoredNoChannel = 0xFFFF;

int LoadedChannel(unsigned short channel)
{
    // For example, 511 stays 511, while 512 and the stored 65535 both load as kNoChannel.
    return channel < kChannelLimit ? int(channel) : kNoChannel;
}

// A channel that cannot be reloaded as itself is stored as none.
std::uint16_t StoredChannel(int channel)
{
    // Both -1 and 600 are stored as 65535, which LoadedChannel reads back as kNoChannel.
    return channel >= 0 && channel < kChannelLimit ? std::uint16_t(channel) : kStoredNoChannel;
}

} // namespace

bool IsWheelType(lxe::AttributeType type)
{
    switch (std::uint32_t(type)) {
    case 2: // Color Wheel
    case 44: // Color Wheel 2
    case 45: // Color Wheel 3
    case 46: // Color Wheel 4
        return true;
    default: return false;
    }
}

Attribute::Attribute(lxe::AttributeType type) : mType(type)
{
}

Attribute::Attribute(lxe::FixtureAttribute const& attribute)
    : mType(attribute.GetType()),
      mValues(*attribute.GetAttributeValues(), attribute.GetDmxLo(), attribute.GetDmxHi()),
      mWheelRef(attribute.UsesValuesRef() ? attribute.GetValuesRef() : CAF::String()),
      mDescription(attribute.GetName()), mRangeStart(attribute.GetDmxLo()), mRangeEnd(attribute.GetDmxHi()),
      mNumChannels(int(attribute.GetNumChannels()))
{
    // Without channels, both channel fields keep kNoChannel.
    if (mNumChannels == 0)
        return;
    mCoarse = LoadedChannel(attribute.GetCourseChan());
    // The fine channel is read only for a count of exactly 2; other counts leave it as none.
    if (mNumChannels == 2)
        mFine = LoadedChannel(attribute.GetFineChan());
}

std::unique_ptr<lxe::FixtureAttribute> Attribute::ToFixtureAttribute() const
{
    auto attribute = std::make_unique<lxe::FixtureAttribute>(mType,
                                                             unsigned(mNumChannels),
                                                             StoredChannel(mCoarse),
                                                             StoredChannel(mFine),
                                                             mDescription,
                                                             static_cast<std::uint16_t>(mRangeStart),
                                                             static_cast<std::uint16_t>(mRangeEnd),
                                                             mWheelRef);
    // A referencing attribute carries only the wheel's name, so its copy of the wheel's ranges is
    // left out.
    if (mWheelRef.Len() == 0)
        attribute->SetValues(mValues.ToAttributeValuesList());
    return attribute;
}

void Attribute::Set(lxe::AttributeType type, int numChannels, int coarse, int fine)
{
    // No value is checked; counts and channels are stored as given.
    mType = type;
    mNumChannels = numChannels;
    mCoarse = coarse;
    mFine = fine;
}

Attribute::UsedChannels Attribute::GetUsedChannels() const
{
    UsedChannels used;
    // A count of 0 or below uses no channels, so IsUndefined reports it.
    if (mNumChannels < 1)
        return used;
    used.channels[used.count++] = mCoarse;
    // Any count other than 1 lists the fine field too, so a count of 3 with no fine channel lists
    // it as none.
    if (mNumChannels != 1)
        used.channels[used.count++] = mFine;
    return used;
}

bool Attribute::IsUndefined() const
{
    const UsedChannels used = GetUsedChannels();
    // For example, a count of 2 with coarse 3 and fine kNoChannel is undefined.
    return used.count == 0
        || std::any_of(used.begin(), used.end(), [](int c) { return !IsDefinedChannel(c); });
}

bool Attribute::HasUndefinedWheel(WheelNames const& wheelNames) const
{
    if (!IsWheelType(mType))
        return false;
    // A reference stores no own ranges: those a missing wheel leaves in the
    // own list are gone once the fixture is saved and read again.
    if (mWheelRef.Len() != 0)
        return wheelNames.count(mWheelRef) == 0;
    // A wheel type with no reference is checked only on its own list, and is undefined when that
    // list has no ranges.
    return mValues.mRanges.empty();
}

} // namespace Fe
