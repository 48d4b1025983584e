/*
 * Arranges the positions of an index over an ObjectStore. Each change goes through the store for
 * handles and item ownership, then through the handle container, and ends in notifications to the
 * index's observers. Reorder checks all its input before it makes any change.
 */
#include "CAF/CAFCore/CafCoreOrderedIndex.h"

#include "util/COMPtr.h"

#include <deque>
#include <unordered_map>
#include <vector>

namespace CAFCore {

bool OrderedIndex::SetItem(unsigned int pos, IUnknown* item)
{
    COMPtr<IUnknown> oldItem;
    {
        BusyScope busy(*this);
        const ObjectHandle oldHandle = GetHandle(pos);
        // oldItem takes over the slot's reference and releases it only when the scope ends, so
        // observers get a live pointer for the old item.
        mStore.DetachObject(oldHandle, oldItem.Receive());
        // The position is cleared first because AddObject may reuse the slot just freed, which is
        // the highest free one, so newHandle can equal oldHandle.
        mContainer.SetItem(pos, ObjectHandle::InvalidHandle);
        const ObjectHandle newHandle = mStore.AddObject(item);
        mContainer.SetItem(pos, newHandle);
        NotifyReplaceItem(pos, oldHandle, oldItem, newHandle, item);
        mContainer.CheckHandleMapIntegrity();
    }
    return true;
}

bool OrderedIndex::SwapItems(unsigned int first, unsigned int second)
{
    const ObjectHandle firstHandle = GetHandle(first);
    const ObjectHandle secondHandle = GetHandle(second);
    mContainer.Swap(first, second);
    // After the swap, first holds secondHandle and second holds firstHandle.
    NotifyItemInvalid(first, secondHandle, mStore.GetObject(secondHandle), kItemChanged);
    NotifyItemInvalid(second, firstHandle, mStore.GetObject(firstHandle), kItemChanged);
    return true;
}

bool OrderedIndex::InsertItem(unsigned int pos, IUnknown* item)
{
    KS_ASSERT_TEXT(pos <= GetCount(), "i < mCount");
    BusyScope busy(*this);
    const ObjectHandle handle = mStore.AddObject(item);
    NotifyBeginInsertItem(pos, handle, item);
    mContainer.Insert(pos, handle);
    NotifyEndInsertItem(pos, handle, item);
    return true;
}

bool OrderedIndex::Reorder(unsigned int count, IUnknown* const* items)
{
    if (count != GetCount() || (count != 0 && !items))
        return false;
    // Each item takes the next of the handles that hold it, so null items and
    // items listed twice map to distinct handles.
    std::unordered_map<IUnknown*, std::deque<ObjectHandle>> handlesOf;
    // For example, an index holding A, null, A gives A → [h0, h2] and null → [h1]. The items A,
    // null, A then give the order h0, h1, h2.
    for (auto it = beginh(); it != endh(); ++it)
        handlesOf[mStore.GetObject(*it)].push_back(*it);
    std::vector<ObjectHandle> order;
    order.reserve(count);
    for (unsigned int k = 0; k < count; ++k) {
        const auto found = handlesOf.find(items[k]);
        // An item the index does not hold, or one listed more often than it is held, returns false
        // before any change or notification.
        if (found == handlesOf.end() || found->second.empty())
            return false;
        order.push_back(found->second.front());
        found->second.pop_front();
    }
    NotifyBeginRevert();
    mContainer.SetOrder(order);
    NotifyEndRevert();
    return true;
}

} // namespace CAFCore
