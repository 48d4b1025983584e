#pragma once

// Fe::AttributeValuesList: an editable list of DMX value ranges, either a
// fixture wheel (low 0, high 255), which attributes refer to by name, or an
// attribute's own list, whose low and high follow the attribute's DMX range.

#include "CAF/String/CAFString.h"
#include "KSEngineBase/Fixture/AttrValueRange.h"
#include "KSEngineBase/Fixture/AttributeValuesList.h"
#include "source/FeDataItem.h"

#include <cstdint>
#include <vector>

namespace Fe {

class AttributeValuesList : public FixtureEditorDataItem {
public:
    // No ranges, low 0, high 255, no name.
    AttributeValuesList() = default;
    // The list's name and copies of its ranges, with the given bounds.
    AttributeValuesList(lxe::AttributeValuesList const& list, std::uint16_t low, std::uint16_t high);

    int GetViewId() const override { return kViewValueList; }

    // A new shared list with this name and copies of the ranges; the bounds
    // are not part of it.
    lxe::AttributeValuesList ToAttributeValuesList() const;

    // Where a range added after the others starts: one past the highest end
    // (65536 when a range ends at 65535), or the low value of an empty list.
    int GetNewRangeStart() const;

    // Repacks the ranges from index on contiguously, each width + 1 values
    // wide, from start on. False, with nothing changed, when they would not
    // fit below high + 1 or an argument is out of range.
    bool UpdateValues(int index, int start, int width);

    std::vector<lxe::AttrValueRange> mRanges;
    std::uint16_t mLowValue = 0;
    std::uint16_t mHighValue = 255;
    CAF::String mName;
};

} // namespace Fe
