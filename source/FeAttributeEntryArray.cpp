/*
 * Answers a cell's channel queries by scanning its attributes in order. Each query goes through
 * every attribute. The channel queries go by GetUsedChannels, while IsChannelUsed reads the raw
 * coarse and fine fields.
 */
#include "source/FeAttributeEntryArray.h"

#include <algorithm>

namespace Fe {

Attribute const* AttributeEntryArray::Find(lxe::AttributeType type) const
{
    for (Attribute const& attribute : *this) {
        if (attribute.mType == type)
            return &attribute;
    }
    return nullptr;
}

Attribute* AttributeEntryArray::Find(lxe::AttributeType type)
{
    // Reuses the const search; the const_cast is sound because this overload is reached only on a
    // non-const array.
    return const_cast<Attribute*>(static_cast<AttributeEntryArray const&>(*this).Find(type));
}

int AttributeEntryArray::GetMaxChannel() const
{
    // Starting at kNoChannel (-1) makes any defined channel the new highest, while a used field
    // that is none leaves the result unchanged.
    int highest = kNoChannel;
    for (Attribute const& attribute : *this) {
        for (int channel : attribute.GetUsedChannels())
            highest = std::max(highest, channel);
    }
    return highest;
}

int AttributeEntryArray::GetMinChannel() const
{
    int lowest = kNoChannel;
    for (Attribute const& attribute : *this) {
        for (int channel : attribute.GetUsedChannels()) {
            // Used fields that are none are skipped, so channels {kNoChannel, 4, 2} give 2.
            if (IsDefinedChannel(channel) && (lowest == kNoChannel || channel < lowest))
                lowest = channel;
        }
    }
    return lowest;
}

bool AttributeEntryArray::IsChannelUsed(int channel) const
{
    return std::any_of(begin(), end(), [channel](Attribute const& attribute) {
        // Passing kNoChannel matches every attribute that has a none field.
        return attribute.mCoarse == channel || attribute.mFine == channel;
    });
}

bool AttributeEntryArray::HasUndefinedAttributes() const
{
    return std::any_of(begin(), end(), [](Attribute const& attribute) { return attribute.IsUndefined(); });
}

bool AttributeEntryArray::HasUndefinedWheels(WheelNames const& wheelNames) const
{
    return std::any_of(begin(), end(), [&wheelNames](Attribute const& attribute) {
        return attribute.HasUndefinedWheel(wheelNames);
    });
}

} // namespace Fe
