#pragma once

// An index that keeps its items in the order of a comparator (store order
// until one is set). Items that reach it later are inserted where they sort.

#include "CAF/CAFCore/CafCoreIndex.h"
#include "CAF/Client/Index/CAFArray.h"
#include "util/COMPtr.h"

namespace CAFCore {

class SortedIndex : public Index {
public:
    // Sorted at once over the store's items.
    explicit SortedIndex(ObjectStore& store);

    void OnOSNewItem(ObjectHandle handle, IUnknown* item) override;
    void OnOSRevert() override;
    // Adds to the store only; the index learns of the item from the store.
    bool AddItem(IUnknown* item) override;
    // Binary search: a position holding an item that compares equal, or InvalidHandle.
    unsigned int Find(IUnknown* item) const override;

    void SetCompare(IIndexItemCompare* compare);
    // Lays out every item of the store anew, in the order they were added.
    void Revert();
    // Where item would be inserted; among equal items before the last one the search reached.
    unsigned int FindInsertPos(IUnknown* item) const;
    unsigned int FindPos(IUnknown* item) const;

private:
    long Compare(IUnknown* a, IUnknown* b) const;
    // The binary search shared by the finders: the last position whose item does not sort after item.
    unsigned int Search(IUnknown* item) const;
    void InsertSorted(ObjectHandle handle, IUnknown* item);

    COMPtr<IIndexItemCompare> mCompare;
};

} // namespace CAFCore
