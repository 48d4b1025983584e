/*
 * Copies value ranges out of a shared engine list into an editable list and writes them back the
 * same way. It also works out where new ranges start and repacks existing ranges within the list's
 * high bound.
 */
#include "source/FeAttributeValuesList.h"

#include <algorithm>

namespace Fe {

AttributeValuesList::AttributeValuesList(lxe::AttributeValuesList const& list, std::uint16_t low,
                                         std::uint16_t high)
    : mLowValue(low), mHighValue(high), mName(list.GetName())
{
    // Reserving the shared list's count up front means the loop below never reallocates.
    mRanges.reserve(list.GetCount());
    for (unsigned int i = 0; i < list.GetCount(); ++i)
        mRanges.push_back(list.GetAt(i));
}

lxe::AttributeValuesList AttributeValuesList::ToAttributeValuesList() const
{
    lxe::AttributeValuesList list;
    list.SetName(mName);
    for (lxe::AttrValueRange const& range : mRanges)
        list.Add(range);
    return list;
}

int AttributeValuesList::GetNewRangeStart() const
{
    // An empty list starts at its low value, so an attribute's own list follows the attribute's
    // DMX start.
    if (mRanges.empty())
        return mLowValue;
    const auto last = std::max_element(
        mRanges.begin(), mRanges.end(), [](lxe::AttrValueRange const& a, lxe::AttrValueRange const& b) {
            return a.GetDmxHi() < b.GetDmxHi();
        });
    // The result follows the highest end, not the last one, so ends of 63 and 31 in that order
    // give 64.
    return int(last->GetDmxHi()) + 1;
}

bool AttributeValuesList::UpdateValues(int index, int start, int width)
{
    // An index equal to the range count is accepted; it repacks nothing and succeeds when start is
    // at most high + 1.
    if (index < 0 || start < 0 || width < 0 || std::size_t(index) > mRanges.size())
        return false;
    // 64 bits: count x (width + 1) + start overflows an int for wide ranges.
    const std::int64_t count = std::int64_t(mRanges.size()) - index;
    const std::int64_t step = std::int64_t(width) + 1;
    // For example, 4 ranges from index 0, width 31 and start 0 need 128 values, within 256, and
    // become 0-31, 32-63, 64-95 and 96-127.
    if (count * step + start > std::int64_t(mHighValue) + 1)
        return false;
    for (std::int64_t k = 0; k < count; ++k) {
        lxe::AttrValueRange& range = mRanges[std::size_t(index + k)];
        // The check above keeps the last end at or below high, so both casts fit 16 bits.
        const auto low = static_cast<std::uint16_t>(start + k * step);
        range.SetDmxLo(low);
        range.SetDmxHi(static_cast<std::uint16_t>(low + width));
    }
    return true;
}

} // namespace Fe
