#pragma once

// An index whose positions the caller arranges: replace, insert, swap and reorder.

#include "CAF/CAFCore/CafCoreIndex.h"

namespace CAFCore {

class OrderedIndex : public Index {
public:
    using Index::Index;

    // Replaces the item at pos; the old item leaves the store (and every index).
    virtual bool SetItem(unsigned int pos, IUnknown* item);
    // Exchanges two positions and reports each as invalid with kItemChanged.
    virtual bool SwapItems(unsigned int first, unsigned int second);
    // 0 <= pos <= count.
    virtual bool InsertItem(unsigned int pos, IUnknown* item);
    // Lays the index out in the order of items, which must hold exactly the
    // index's items (as often as the index holds each). Anything else is
    // refused before any change or notification, and false is returned.
    virtual bool Reorder(unsigned int count, IUnknown* const* items);
};

} // namespace CAFCore
