/*
 * Puts the container interfaces over a store and an index that the container only refers to. Array
 * and index calls are checked for null pointers and position range, then passed to the index. The
 * index's notifications come back through the On handlers and fan out to the observer lists. Every
 * item that enters through AddItem, SetItem or Insert first goes through ItemIdentity and
 * CheckNewItem, so items are compared by their IUnknown and a container that would hold itself is
 * refused. Positional edits reach the index through GetOrderedIndex.
 */
#include "CAF/CAFCore/CafCoreContainerImpl.h"

#include "Base/Assert.h"
#include "CAF/CAFCore/CafCoreComSortedIndex.h"
#include "CAF/CAFCore/CafCoreContainerEnum.h"
#include "CAF/CAFCore/Persist/CountedObject.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "CAF/String/CAFString.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace CAFCore {

// Different interface pointers of one object map to the same IUnknown; when that query fails, the
// item pointer itself is kept.
COMPtr<IUnknown> ItemIdentity(IUnknown* item)
{
    COMPtr<IUnknown> identity;
    if (item && FAILED(item->QueryInterface(IID_IUnknown, identity.ReceiveVoid())))
        identity = item;
    return identity;
}

ContainerImpl::ContainerImpl(ObjectStore& store, Index& index) : mStore(store), mIndex(index)
{
}

ContainerImpl::~ContainerImpl() = default;

// ---- IUnknown

HRESULT ContainerImpl::QueryInterface(const _GUID& iid, void** out)
{
    // IUnknown, IIndex, IOrderedIndex and IContainer all answer with the IContainer base, so a
    // query for IUnknown gives the same pointer as Identity.
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IIndex) || IsEqualGUID(iid, IID_IOrderedIndex)
        || IsEqualGUID(iid, IID_IContainer))
        *out = static_cast<IContainer*>(this);
    else if (IsEqualGUID(iid, IID_IPersistObject))
        *out = static_cast<IPersistObject*>(this);
    else
        return E_NOINTERFACE;
    // A reference is added only on success; on E_NOINTERFACE *out stays null.
    AddRef();
    return S_OK;
}

ULONG ContainerImpl::AddRef()
{
    return CountedAddRef(this);
}

ULONG ContainerImpl::Release()
{
    return CountedRelease(this);
}

IUnknown* ContainerImpl::StoreOwner()
{
    return Identity();
}

ContainerImpl* ContainerImpl::FromItem(IUnknown* item)
{
    COMQPtr<IContainer> container(item);
    // The dynamic_cast keeps only implementations of this class; any other IContainer gives null.
    return container.IsValid() ? dynamic_cast<ContainerImpl*>(container.Get()) : nullptr;
}

bool ContainerImpl::IsReachableFrom(IUnknown* item)
{
    std::unordered_set<ContainerImpl*> seen;
    return IsReachableFrom(item, seen);
}

bool ContainerImpl::IsReachableFrom(IUnknown* item, std::unordered_set<ContainerImpl*>& seen)
{
    IUnknown* const self = Identity();
    // Walks depth-first with an explicit stack. Example: A holds B, and B.AddItem(A) runs: A is
    // not B, so A's store owner and its item B are pushed, then B equals self, and the add fails.
    std::vector<IUnknown*> pending{item};
    while (!pending.empty()) {
        IUnknown* next = pending.back();
        pending.pop_back();
        if (next == self)
            return true;
        ContainerImpl* container = FromItem(next);
        // A non-container ends its branch. A container already in seen is skipped, which stops
        // loops among other containers and keeps shared subtrees from being walked twice.
        if (!container || !seen.insert(container).second)
            continue;
        // The store owner is walked too, so a path can pass from a container to the object that
        // owns its store.
        pending.push_back(container->StoreOwner());
        for (IUnknown* held : container->mIndex)
            pending.push_back(held);
    }
    return false;
}

HRESULT ContainerImpl::CheckNewItem(IUnknown* identity)
{
    // A null identity is always accepted.
    return identity && IsReachableFrom(identity) ? E_FAIL : S_OK;
}

// ---- IArray

HRESULT ContainerImpl::AddItem(IUnknown* item)
{
    const COMPtr<IUnknown> identity = ItemIdentity(item);
    if (FAILED(CheckNewItem(identity)))
        return E_FAIL;
    // The index stores the identity, not the pointer passed in; FindItem and DetachItem also map
    // through ItemIdentity, so they match it.
    return mIndex.AddItem(identity) ? S_OK : E_FAIL;
}

HRESULT ContainerImpl::AttachObserver(IArrayObserver* observer)
{
    // Array observer attach and detach always report S_OK, while index observer calls pass on the
    // list's result.
    mArrayObservers.AttachObserver(observer);
    return S_OK;
}

HRESULT ContainerImpl::DetachObserver(IArrayObserver* observer)
{
    mArrayObservers.DetachObserver(observer);
    return S_OK;
}

HRESULT ContainerImpl::EnableNotifications(short enable)
{
    // Zero suspends index notifications. Any other value resumes them, and a failed resume gives
    // E_FAIL.
    if (enable == 0) {
        mIndex.Suspend();
        return S_OK;
    }
    return mIndex.Resume() ? S_OK : E_FAIL;
}

HRESULT ContainerImpl::GetCount(unsigned int* count)
{
    if (!count)
        return E_POINTER;
    *count = mIndex.GetCount();
    return S_OK;
}

HRESULT ContainerImpl::GetItem(unsigned int pos, IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // pos must be below the count, unlike Insert, which also takes pos equal to the count.
    if (!IsPosition(pos))
        return E_FAIL;
    mIndex.GetItem(pos, out);
    return S_OK;
}

HRESULT ContainerImpl::GetItemAndQuery(unsigned int pos, _GUID const& iid, IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsPosition(pos))
        return E_FAIL;
    IUnknown* item = mIndex[pos];
    // A null entry gives S_OK with *out null; otherwise the query's own result is returned.
    return item ? item->QueryInterface(iid, reinterpret_cast<void**>(out)) : S_OK;
}

HRESULT ContainerImpl::GetEnum(IEnumUnknown** out)
{
    if (!out)
        return E_POINTER;
    return ContainerEnum::Create(mIndex, out);
}

HRESULT ContainerImpl::DetachItemAt(unsigned int pos, IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsPosition(pos))
        return E_FAIL;
    mIndex.DetachItem(pos, out);
    return S_OK;
}

HRESULT ContainerImpl::DetachItem(IUnknown* item)
{
    const unsigned int pos = mIndex.Find(ItemIdentity(item));
    // An item that is not held changes nothing and gives S_FALSE rather than an error.
    if (pos == ObjectHandle::InvalidHandle)
        return S_FALSE;
    mIndex.DetachItem(pos);
    return S_OK;
}

HRESULT ContainerImpl::DeleteItem(unsigned int pos)
{
    if (!IsPosition(pos))
        return E_FAIL;
    mIndex.DetachItem(pos);
    return S_OK;
}

// Removes exactly the listed positions, highest first so none shifts another.
HRESULT ContainerImpl::DeleteItems(unsigned int count, unsigned int* positions)
{
    if (count != 0 && !positions)
        return E_POINTER;
    std::vector<unsigned int> doomed(positions, positions + count);
    // Sorting puts duplicates next to each other, and only the largest position needs a range
    // check. Example: {4,1,4} sorts to {1,4,4} and fails; {3,0} with a count of 4 removes 3, then
    // 0. Every failure comes before the first removal.
    std::sort(doomed.begin(), doomed.end());
    if (std::adjacent_find(doomed.begin(), doomed.end()) != doomed.end()
        || (!doomed.empty() && !IsPosition(doomed.back())))
        return E_FAIL;
    // A scoped guard suspends notifications for the removals.
    Index::SuspendNotifies quiet(mIndex);
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        mIndex.DetachItem(*it);
    return S_OK;
}

HRESULT ContainerImpl::Flush()
{
    mIndex.Flush();
    return S_OK;
}

// ---- IIndex

HRESULT ContainerImpl::AttachIndexObserver(IIndexObserver* observer)
{
    // The list's result goes back unchanged.
    return mIndexObservers.AttachObserver(observer);
}

HRESULT ContainerImpl::DetachIndexObserver(IIndexObserver* observer)
{
    return mIndexObservers.DetachObserver(observer);
}

HRESULT ContainerImpl::NotifyItemInvalid(unsigned int pos, unsigned int code)
{
    if (!IsPosition(pos))
        return E_FAIL;
    mIndex.InvalidateItem(pos, code);
    return S_OK;
}

HRESULT ContainerImpl::NotifyInvalid()
{
    mIndex.Invalidate();
    return S_OK;
}

HRESULT ContainerImpl::FindItem(IUnknown* item, long* pos)
{
    KS_ASSERT(item);
    if (!pos)
        return E_POINTER;
    const unsigned int found = mIndex.Find(ItemIdentity(item));
    *pos = found == ObjectHandle::InvalidHandle ? -1 : long(found);
    return S_OK;
}

HRESULT ContainerImpl::Find(IContainerTest* test, unsigned int* pos, IUnknown** out)
{
    if (!test || !pos || !out)
        return E_POINTER;
    *pos = 0;
    *out = nullptr;
    for (auto it = mIndex.begin(); it != mIndex.end(); ++it) {
        // Only a test answering exactly S_OK counts, and the first match in index order wins. No
        // match leaves *pos 0 and *out null and still returns S_OK, so FindAndQuery checks found
        // rather than hr.
        if (test->Test(*it) == S_OK) {
            *pos = it.Position();
            mIndex.GetItem(it.Position(), out);
            return S_OK;
        }
    }
    return S_OK;
}

HRESULT ContainerImpl::FindAndQuery(IContainerTest* test, _GUID const& iid, unsigned int* pos, IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    COMPtr<IUnknown> found;
    const HRESULT hr = Find(test, pos, found.Receive());
    if (FAILED(hr))
        return hr;
    if (!found.IsValid())
        return S_FALSE;
    return found->QueryInterface(iid, reinterpret_cast<void**>(out));
}

HRESULT ContainerImpl::FindNamedItem(ICAFString* name, IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const CAF::String wanted(name);
    for (IUnknown* item : mIndex) {
        const COMQPtr<INameableObject> named(item);
        // Items without INameableObject are skipped. The first item whose name equals wanted is
        // handed back as its INameableObject pointer; no match gives S_OK with *out null.
        if (named.IsValid() && CAF::String(named->GetName()) == wanted) {
            *out = COMPtr<INameableObject>(named).Detach();
            return S_OK;
        }
    }
    return S_OK;
}

// Prepares for release: the index falls silent for good and lets go of everything.
HRESULT ContainerImpl::Cleanup()
{
    // The flush runs while notifications are suspended, and the index observers are dropped
    // afterwards. Array observers stay attached.
    mIndex.Suspend();
    mIndex.Flush();
    mIndexObservers.DetachAll();
    return S_OK;
}

HRESULT ContainerImpl::CreateSortedIndex(IIndex** out)
{
    // The new sorted index shares this store and is given StoreOwner; the caller gets the
    // reference added just below.
    if (!out)
        return E_POINTER;
    *out = new COMSortedIndex(StoreOwner(), mStore);
    (*out)->AddRef();
    return S_OK;
}

HRESULT ContainerImpl::SetOrder(IIndexItemCompare*)
{
    return E_FAIL;
}

// ---- IOrderedIndex

HRESULT ContainerImpl::SetItem(unsigned int pos, IUnknown* item)
{
    if (!IsPosition(pos))
        return E_FAIL;
    const COMPtr<IUnknown> identity = ItemIdentity(item);
    if (FAILED(CheckNewItem(identity)))
        return E_FAIL;
    return GetOrderedIndex().SetItem(pos, identity) ? S_OK : E_FAIL;
}

HRESULT ContainerImpl::SetCount(unsigned int count)
{
    mIndex.Grow(count);
    return S_OK;
}

HRESULT ContainerImpl::Insert(unsigned int pos, IUnknown* item)
{
    // InvalidHandle means append through AddItem. Example: with a count of 3, pos 3 inserts at the
    // end and pos 4 fails.
    if (pos == ObjectHandle::InvalidHandle)
        return AddItem(item);
    if (pos > mIndex.GetCount())
        return E_FAIL;
    const COMPtr<IUnknown> identity = ItemIdentity(item);
    if (FAILED(CheckNewItem(identity)))
        return E_FAIL;
    return GetOrderedIndex().InsertItem(pos, identity) ? S_OK : E_FAIL;
}

HRESULT ContainerImpl::SwapItems(unsigned int first, unsigned int second)
{
    if (!IsPosition(first) || !IsPosition(second))
        return E_FAIL;
    GetOrderedIndex().SwapItems(first, second);
    return S_OK;
}

HRESULT ContainerImpl::FillWithClassObjects(_GUID const* category)
{
    // Existing items are flushed first. A missing factory or enumerator leaves the container empty
    // and still returns S_OK. Class objects are added directly, without ItemIdentity or
    // CheckNewItem.
    Flush();
    Index::SuspendNotifies quiet(mIndex);
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    COMPtr<IEnumClassObjects> classes;
    if (factory)
        factory->EnumCategory(category, classes.Receive());
    ICAFClassObject* next = nullptr;
    while (classes.IsValid() && classes->Next(1, &next, nullptr) == S_OK) {
        COMPtr<ICAFClassObject> cafClass;
        // Attach takes over the reference that Next returned, so no extra AddRef is made for it.
        cafClass.Attach(next);
        KS_ASSERT_TEXT(cafClass.IsValid(), "caf_class.IsValid()");
        mIndex.AddItem(cafClass.Get());
    }
    return S_OK;
}

OrderedIndex& ContainerImpl::GetOrderedIndex()
{
    // SetItem, Insert, SwapItems and the stream code reach the index only through this; this
    // version asserts before the cast.
    KS_ASSERT_TEXT(false, "0");
    return static_cast<OrderedIndex&>(mIndex);
}

OrderedIndex const& ContainerImpl::GetOrderedIndex() const
{
    KS_ASSERT_TEXT(false, "0");
    return static_cast<OrderedIndex const&>(mIndex);
}

HRESULT ContainerImpl::SetInitializer(IContainerItemInitializer*)
{
    return E_FAIL;
}

HRESULT ContainerImpl::AddValidator(IContainerValidator*)
{
    return E_FAIL;
}

// ---- from the index: index observers first, then array observers

void ContainerImpl::OnBeginRevert()
{
    // Begin events go only to array observers, and index observers are told only from the End
    // handlers.
    mArrayObservers.NotifyOnBeginRevert(AsArray());
}

void ContainerImpl::OnEndRevert()
{
    mIndexObservers.NotifyOnRevert(AsIndex());
    mArrayObservers.NotifyOnEndRevert(AsArray());
}

void ContainerImpl::OnBeginInsertItem(unsigned int pos, ObjectHandle, IUnknown*)
{
    mArrayObservers.NotifyOnBeginInsert(AsArray(), pos, 1);
}

void ContainerImpl::OnEndInsertItem(unsigned int pos, ObjectHandle, IUnknown* item)
{
    mIndexObservers.NotifyOnAdd(AsIndex(), pos, item);
    mArrayObservers.NotifyOnEndInsert(AsArray());
}

void ContainerImpl::OnBeginDelItem(unsigned int pos, ObjectHandle, IUnknown*)
{
    mArrayObservers.NotifyOnBeginRemove(AsArray(), pos, 1);
}

void ContainerImpl::OnEndDelItem(unsigned int pos, ObjectHandle, IUnknown* item)
{
    mIndexObservers.NotifyOnDetach(AsIndex(), pos, item);
    mArrayObservers.NotifyOnEndRemove(AsArray());
}

void ContainerImpl::OnItemInvalid(unsigned int pos, ObjectHandle, IUnknown*, unsigned int code)
{
    mIndexObservers.NotifyOnItemInvalid(AsIndex(), pos, code);
    // There is no per-item array event, so array observers learn of the changed item through a
    // begin and end revert pair.
    mArrayObservers.NotifyOnBeginRevert(AsArray());
    mArrayObservers.NotifyOnEndRevert(AsArray());
}

void ContainerImpl::OnReplaceItem(unsigned int pos, ObjectHandle, IUnknown*, ObjectHandle, IUnknown*)
{
    // A replace is reported as the item at pos becoming invalid with kItemChanged; the old and new
    // items are not passed on.
    OnItemInvalid(pos, ObjectHandle(), nullptr, Index::kItemChanged);
}

} // namespace CAFCore
