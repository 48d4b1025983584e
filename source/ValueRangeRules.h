#pragma once

// The DMX range rules that the value-range and colour-wheel tables share. A
// range may start no lower than one past the previous range's end; with auto
// offset on, changing a range repacks it and every range after it to the same
// width, and without it a range may reach no further than the next one's start.
// All bounds are computed in full integers.

#include "source/FeAttributeValuesList.h"

namespace ValueRangeRules {

// Whether an edit was accepted, and whether it also moved the rows after it.
struct Change {
    bool accepted = false;
    bool laterRowsMoved = false;
};

Change SetRangeStart(Fe::AttributeValuesList& list, int row, int start, bool autoOffset);
Change SetRangeEnd(Fe::AttributeValuesList& list, int row, int end, bool autoOffset);

// Where a range appended now would run: past the highest end, as wide as the
// last range (32 values in an empty list), cut at the list's high value.
// False when the list has no room left.
bool NextRange(Fe::AttributeValuesList const& list, int* low, int* high);

// Erases the row; with auto offset on, the ranges above it move down by its
// width, when its end is above its start or, with closeSingleValue, equal.
// True when later ranges moved.
bool RemoveRange(Fe::AttributeValuesList& list, int row, bool autoOffset, bool closeSingleValue);

} // namespace ValueRangeRules
