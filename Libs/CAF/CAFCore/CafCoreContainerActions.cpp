/*
 * Implements undoable insert, remove, replace and reorder actions on a container, and the
 * ContainerImpl factories that create them. Each Do records what its UnDo needs: the resolved
 * position, the removed or replaced item, or the previous order. Each UnDo first checks that its
 * Do succeeded, and insert and replace also check that the container still holds the item they put
 * there. Only then does UnDo revert, and a successful UnDo clears the done state so a second UnDo
 * fails.
 */
#include "CAF/CAFCore/CafCoreContainerActions.h"

namespace CAFCore {

namespace {

// Whether the container holds exactly this identity at pos.
bool HoldsAt(IContainer* container, std::int64_t pos, IUnknown* identity)
{
    COMPtr<IUnknown> item;
    // Only positions from 0 to 0xFFFFFFFE fit the container's unsigned index. The match is pointer
    // equality of identities.
    if (pos < 0 || pos > 0xFFFFFFFEll
        || FAILED(container->GetItem(static_cast<unsigned int>(pos), item.Receive())))
        return false;
    return item.Get() == identity;
}

} // namespace

// ---- insert

ContainerInsertItemAction::ContainerInsertItemAction(CAF::String const& description, IContainer* container,
                                                     std::int64_t pos, IUnknown* item)
    : Action(description), mContainer(container), mItem(ItemIdentity(item)), mPos(pos)
{
}

bool ContainerInsertItemAction::Do()
{
    // kAtEnd is resolved once to the current count and stored. For example, with 4 items the
    // insert goes to 4, and UnDo and a later redo use 4 too.
    if (mPos == kAtEnd) {
        unsigned int count = 0;
        mContainer->GetCount(&count);
        mPos = count;
    }
    // Positions outside the unsigned range fail without touching the container.
    if (mPos < 0 || mPos >= 0xFFFFFFFFll)
        return false;
    return SUCCEEDED(mContainer->Insert(static_cast<unsigned int>(mPos), mItem));
}

bool ContainerInsertItemAction::UnDo()
{
    // If another edit has moved the inserted item away from mPos, UnDo refuses rather than
    // deleting some other item.
    if (!HoldsAt(mContainer, mPos, mItem))
        return false;
    return SUCCEEDED(mContainer->DeleteItem(static_cast<unsigned int>(mPos)));
}

// ---- remove

ContainerRemoveItemAction::ContainerRemoveItemAction(CAF::String const& description, IContainer* container,
                                                     int pos)
    : Action(description), mContainer(container), mPos(pos)
{
}

bool ContainerRemoveItemAction::Do()
{
    // Drops any item kept from an earlier Do, so a redo records the item present now.
    mRemoved.Release();
    mDone = false;
    if (FAILED(mContainer->GetItem(static_cast<unsigned int>(mPos), mRemoved.Receive())))
        return false;
    mDone = SUCCEEDED(mContainer->DeleteItem(static_cast<unsigned int>(mPos)));
    return mDone;
}

bool ContainerRemoveItemAction::UnDo()
{
    // UnDo needs a successful Do and puts the kept item back at the same position.
    if (!mDone || FAILED(mContainer->Insert(static_cast<unsigned int>(mPos), mRemoved)))
        return false;
    mDone = false;
    return true;
}

// ---- replace

ContainerReplaceItemAction::ContainerReplaceItemAction(CAF::String const& description, IContainer* container,
                                                       int pos, IUnknown* item)
    : Action(description), mContainer(container), mNewItem(ItemIdentity(item)), mPos(pos)
{
}

bool ContainerReplaceItemAction::Do()
{
    mOldItem.Release();
    mDone = false;
    const unsigned int pos = static_cast<unsigned int>(mPos);
    // The old item is kept so UnDo can restore it.
    if (FAILED(mContainer->GetItem(pos, mOldItem.Receive())))
        return false;
    mDone = SUCCEEDED(mContainer->SetItem(pos, mNewItem));
    return mDone;
}

bool ContainerReplaceItemAction::UnDo()
{
    // UnDo reverts only while the new item is still the one at mPos.
    if (!mDone || !HoldsAt(mContainer, mPos, mNewItem)
        || FAILED(mContainer->SetItem(static_cast<unsigned int>(mPos), mOldItem)))
        return false;
    mDone = false;
    return true;
}

// ---- organise

OrganizeContainerAction::OrganizeContainerAction(CAF::String const& description, ContainerImpl* container,
                                                 unsigned int count, IUnknown** items)
    : Action(description), mContainerRef(container), mContainer(container),
      mNewOrder(count + 1, 0, 0, true, true), mOldOrder(32, 0, 0, true, true)
{
    // Items are stored as identities, matching what the ordered index holds.
    for (unsigned int k = 0; k < count; ++k)
        mNewOrder.Add(ItemIdentity(items[k]).Get());
}

bool OrganizeContainerAction::Do()
{
    OrderedIndex& index = mContainer->GetOrderedIndex();
    // The current order is snapshotted on each Do, so UnDo restores the order as it was just
    // before.
    mOldOrder.SetCount(0);
    for (IUnknown* item : index)
        mOldOrder.Add(item);
    return index.Reorder(mNewOrder.GetCount(), reinterpret_cast<IUnknown* const*>(mNewOrder.Data()));
}

bool OrganizeContainerAction::UnDo()
{
    return mContainer->GetOrderedIndex().Reorder(mOldOrder.GetCount(),
                                                 reinterpret_cast<IUnknown* const*>(mOldOrder.Data()));
}

// ---- the container's factories

IAction* ContainerImpl::CreateInsertAction(ICAFString* description, int pos, IUnknown* item)
{
    return new ContainerInsertItemAction(CAF::String(description), this, pos, item);
}

IAction* ContainerImpl::CreateReplaceAction(ICAFString* description, int pos, IUnknown* item)
{
    return new ContainerReplaceItemAction(CAF::String(description), this, pos, item);
}

IAction* ContainerImpl::CreateRemoveAction(ICAFString* description, int pos)
{
    return new ContainerRemoveItemAction(CAF::String(description), this, pos);
}

IAction* ContainerImpl::Organize(ICAFString* description, unsigned int count, IUnknown** items)
{
    // The new order must name as many items as the index holds.
    KS_ASSERT_TEXT(count == mIndex.GetCount(), "count == (uint32)mIndex.GetCount()");
    return new OrganizeContainerAction(CAF::String(description), this, count, items);
}

} // namespace CAFCore
