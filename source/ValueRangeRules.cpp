/*
 * Applies the shared range rules to a list's ranges. LeastStart and GreatestEnd give the room a
 * row has between its neighbours and the list's limits, and WidthOf gives a range's span. The edit
 * functions test against these before storing a bound as a 16-bit value.
 */
#include "source/ValueRangeRules.h"

#include <algorithm>

namespace ValueRangeRules {
namespace {

// 31 past the start, so an empty list's first range holds 32 values.
constexpr int kEmptyListWidth = 31;

int LeastStart(Fe::AttributeValuesList const& list, int row)
{
    // Example: if row 1 ends at 19, row 2 may start no lower than 20.
    return row == 0 ? int(list.mLowValue) : int(list.mRanges[std::size_t(row - 1)].GetDmxHi()) + 1;
}

int GreatestEnd(Fe::AttributeValuesList const& list, int row)
{
    const std::size_t next = std::size_t(row) + 1;
    return next < list.mRanges.size() ? int(list.mRanges[next].GetDmxLo()) - 1 : int(list.mHighValue);
}

// A range whose start lies above its end repacks as a single value.
int WidthOf(lxe::AttrValueRange const& range)
{
    return std::max(0, int(range.GetDmxHi()) - int(range.GetDmxLo()));
}

} // namespace

Change SetRangeStart(Fe::AttributeValuesList& list, int row, int start, bool autoOffset)
{
    Change change;
    lxe::AttrValueRange& range = list.mRanges[std::size_t(row)];
    if (start < LeastStart(list, row))
        return change;
    if (autoOffset) {
        // Acceptance then rests on UpdateValues, and the rows after this one count as moved.
        if (!list.UpdateValues(row, start, WidthOf(range)))
            return change;
        change.laterRowsMoved = true;
    } else if (start > GreatestEnd(list, row)) {
        return change;
    }
    range.SetDmxLo(std::uint16_t(start));
    change.accepted = true;
    return change;
}

Change SetRangeEnd(Fe::AttributeValuesList& list, int row, int end, bool autoOffset)
{
    Change change;
    lxe::AttrValueRange& range = list.mRanges[std::size_t(row)];
    const int low = range.GetDmxLo();
    // An end below its own start is refused in either mode.
    if (end < low || end < LeastStart(list, row))
        return change;
    if (autoOffset) {
        if (!list.UpdateValues(row, low, end - low))
            return change;
        change.laterRowsMoved = true;
    } else if (end > GreatestEnd(list, row)) {
        return change;
    }
    range.SetDmxHi(std::uint16_t(end));
    change.accepted = true;
    return change;
}

bool NextRange(Fe::AttributeValuesList const& list, int* low, int* high)
{
    const int start = list.GetNewRangeStart();
    if (start > list.mHighValue)
        return false;
    // Example: start 240, width 31 and high value 255 give a range of 240 to 255.
    const int width = list.mRanges.empty() ? kEmptyListWidth : WidthOf(list.mRanges.back());
    *low = start;
    *high = std::min(start + width, int(list.mHighValue));
    return true;
}

bool RemoveRange(Fe::AttributeValuesList& list, int row, bool autoOffset, bool closeSingleValue)
{
    const lxe::AttrValueRange removed = list.mRanges[std::size_t(row)];
    list.mRanges.erase(list.mRanges.begin() + row);
    const int low = removed.GetDmxLo();
    const int high = removed.GetDmxHi();
    if (!autoOffset || high < low || (high == low && !closeSingleValue))
        return false;
    // Example: removing 10..19 gives a gap of 10, so a range at 20..29 moves to 10..19; ranges
    // starting at or below 19 stay where they are.
    const int gap = high - low + 1;
    bool moved = false;
    for (lxe::AttrValueRange& range : list.mRanges) {
        if (range.GetDmxLo() <= high)
            continue;
        range.SetDmxLo(std::uint16_t(range.GetDmxLo() - gap));
        range.SetDmxHi(std::uint16_t(std::max(0, range.GetDmxHi() - gap)));
        moved = true;
    }
    return moved;
}

} // namespace ValueRangeRules
