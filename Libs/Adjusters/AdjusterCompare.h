#pragma once

// Orderings of two objects by one adjuster of their sites, for sorted lists.
// An object that is no site, or whose site lacks the adjuster, sorts after one
// that has it.

#include "Base/ComBase.h"

namespace ADJ {

// -1, 0 or 1 by the adjusters' numbers; NaN is not greater than anything.
int NumericAdjusterCompare(IUnknown* a, IUnknown* b, unsigned int id);
// -1, 0 or 1 by the adjusters' texts.
int StringAdjusterCompare(IUnknown* a, IUnknown* b, unsigned int id);

} // namespace ADJ
