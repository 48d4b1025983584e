/*
 * Keeps the index's handle list in comparator order over the store's objects. Revert rebuilds the
 * list from the store's handles, and a new store item is inserted at FindInsertPos. The finders
 * share one binary search, Search. Without a comparator, items stay in store order and Find falls
 * back to the base Index.
 */
#include "CAF/CAFCore/CafCoreSortedIndex.h"

namespace CAFCore {

SortedIndex::SortedIndex(ObjectStore& store) : Index(store)
{
    Revert();
}

long SortedIndex::Compare(IUnknown* a, IUnknown* b) const
{
    long result = 0;
    mCompare->Compare(a, b, &result);
    return result;
}

void SortedIndex::OnOSNewItem(ObjectHandle handle, IUnknown* item)
{
    if (mBusy)
        return;
    if (!mCompare.IsValid()) {
        AppendHandle(handle, item);
        return;
    }
    InsertSorted(handle, item);
}

void SortedIndex::InsertSorted(ObjectHandle handle, IUnknown* item)
{
    const unsigned int pos = FindInsertPos(item);
    // Observers are told before and after, with the same position, so they see the insertion at
    // its final place.
    NotifyBeginInsertItem(pos, handle, item);
    mContainer.Insert(pos, handle);
    NotifyEndInsertItem(pos, handle, item);
}

void SortedIndex::OnOSRevert()
{
    Revert();
}

bool SortedIndex::AddItem(IUnknown* item)
{
    mStore.AddObject(item);
    return true;
}

void SortedIndex::SetCompare(IIndexItemCompare* compare)
{
    // A new comparator, or none, lays out every item again.
    mCompare = compare;
    Revert();
}

void SortedIndex::Revert()
{
    NotifyBeginRevert();
    mContainer.Flush();
    for (ObjectHandle handle : mStore.GetObjectHandles()) {
        if (mCompare.IsValid())
            mContainer.Insert(FindInsertPos(mStore.GetObject(handle)), handle);
        else
            mContainer.Add(handle);
    }
    NotifyEndRevert();
}

unsigned int SortedIndex::Search(IUnknown* item) const
{
    unsigned int lo = 0;
    const unsigned int n = GetCount();
    // With 0 or 1 items the answer is 0 without any comparison.
    if (n < 2)
        return lo;
    unsigned int hi = n - 1;
    while (lo < hi) {
        // Rounding up makes mid greater than lo, so each step narrows the range. For lo 0 and hi
        // 1: mid is 1, and the loop ends with lo 0 or 1.
        const unsigned int mid = (lo + hi + 1) / 2;
        if (Compare(item, (*this)[mid]) < 0)
            hi = mid - 1;
        else
            lo = mid;
    }
    return lo;
}

unsigned int SortedIndex::FindInsertPos(IUnknown* item) const
{
    const unsigned int n = GetCount();
    if (n == 0)
        return 0;
    if (!mCompare.IsValid())
        return n;
    const unsigned int lo = Search(item);
    // Example: items 10, 20, 30 and item 25: Search gives 1 (20), and 20 sorts before 25, so the
    // insert is at 2. For item 20, Search gives 1, but the two are equal, so the insert is at 1.
    return Compare((*this)[lo], item) < 0 ? lo + 1 : lo;
}

unsigned int SortedIndex::FindPos(IUnknown* item) const
{
    // Without a comparator the position is always 0.
    return mCompare.IsValid() ? Search(item) : 0;
}

unsigned int SortedIndex::Find(IUnknown* item) const
{
    if (!mCompare.IsValid())
        return Index::Find(item);
    if (GetCount() == 0)
        return ObjectHandle::InvalidHandle;
    const unsigned int lo = Search(item);
    // A position whose item is not equal returns ObjectHandle::InvalidHandle, the same as an empty
    // index.
    return Compare((*this)[lo], item) == 0 ? lo : ObjectHandle::InvalidHandle;
}

} // namespace CAFCore
