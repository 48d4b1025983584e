/*
 * Stores items in numbered slots, where a handle is simply the slot index. A detached slot is
 * filled with the placeholder, which holds one reference per slot it fills plus the store's own,
 * and the slot's number goes into a queue that hands back the highest first. mHandles and mObjects
 * list the live entries in the order they were added. Every change is reported to the attached
 * observers unless the store is suspended.
 */
#include "CAF/CAFCore/CafCoreObjectStore.h"

#include "Base/Assert.h"
#include "CAF/CAFCore/Persist/CountedObject.h"
#include "CAF/Client/QueryAnswer.h"

#include <algorithm>

namespace CAFCore {

namespace {

constexpr unsigned int kNotFound = 0xFFFFFFFFu;
constexpr unsigned int kInitialSlots = 32;
constexpr unsigned int kObserverStep = 8;

} // namespace

// ---- placeholder

DummyObject::DummyObject()
{
    CAFObjectDiags::Init();
}

HRESULT DummyObject::QueryInterface(const _GUID& iid, void** out)
{
    return CAF::AnswerQuery(static_cast<IUnknown*>(this), iid, out, {});
}

ULONG DummyObject::AddRef()
{
    return CountedAddRef(this);
}

ULONG DummyObject::Release()
{
    return CountedRelease(this);
}

// ---- store

ObjectStore::ObjectStore()
    : mObservers(0, 0, kObserverStep, false, true), mSlots(kInitialSlots, 0, 0, true, true),
      mPlaceholder(new DummyObject())
{
    // The store's own reference keeps the placeholder alive even when no slot holds it; the
    // destructor gives it back.
    mPlaceholder->AddRef();
}

// The slot array releases the items and the placeholder's slot references.
ObjectStore::~ObjectStore()
{
    mPlaceholder->Release();
}

void ObjectStore::SetSlot(ObjectHandle handle, IUnknown* item)
{
    static_cast<utl::VoidPtrArray&>(mSlots)[handle] = item;
}

ObjectHandle ObjectStore::AddObject(IUnknown* item)
{
    if (item)
        item->AddRef();
    ObjectHandle handle;
    if (!mFreeSlots.empty()) {
        handle = mFreeSlots.top();
        mFreeSlots.pop();
        // SetSlot writes through VoidPtrArray, which skips the interface array's reference
        // handling, so the placeholder's slot reference is dropped by hand. Example: after handles
        // 1 and 3 are detached, the next add gets 3 and the one after gets 1.
        SetSlot(handle, item);
        mPlaceholder->Release();
    } else {
        // With no free slot the item is appended, and its handle is the new last index.
        mSlots.VoidPtrArray::Add(item);
        handle = mSlots.Count() - 1;
    }
    mHandles.push_back(handle);
    mObjects.push_back(item);
    NotifyNewObject(handle, item);
    return handle;
}

void ObjectStore::DetachObject(ObjectHandle handle, IUnknown** out)
{
    KS_ASSERT_TEXT(handle < mSlots.Count(), "i < GetCount()");
    // The slot's reference moves to *out without an AddRef.
    IUnknown* item = mSlots[handle];
    *out = item;
    mPlaceholder->AddRef();
    SetSlot(handle, mPlaceholder);
    mFreeSlots.push(handle);
    const auto handleAt = std::find(mHandles.begin(), mHandles.end(), handle);
    const auto itemAt = std::find(mObjects.begin(), mObjects.end(), item);
    KS_ASSERT(handleAt != mHandles.end() && itemAt != mObjects.end());
    mHandles.erase(handleAt);
    mObjects.erase(itemAt);
    NotifyDetachObject(handle, item);
}

void ObjectStore::Flush()
{
    // With every slot gone, the free-slot queue is cleared as well, and observers get one revert
    // instead of a message per item.
    mSlots.SetCount(0);
    mHandles.clear();
    mObjects.clear();
    mFreeSlots = {};
    NotifyRevert();
}

IUnknown* ObjectStore::GetObject(ObjectHandle handle) const
{
    KS_ASSERT_TEXT(handle < mSlots.Count(), "i < GetCount()");
    return mSlots[handle];
}

ObjectHandle ObjectStore::GetObjectHandle(IUnknown* item) const
{
    const unsigned int index = mSlots.Find(item);
    KS_ASSERT_TEXT(index != kNotFound, "index != (2147483647 *2U +1U)");
    return index;
}

bool ObjectStore::IsLive(ObjectHandle handle) const
{
    // Free slots are recognised by pointer identity with the placeholder.
    return handle < mSlots.Count() && mSlots[handle] != mPlaceholder;
}

void ObjectStore::InvalidateItem(ObjectHandle handle, unsigned int code)
{
    NotifyItemInvalid(handle, GetObject(handle), code);
}

bool ObjectStore::Resume()
{
    if (mSuspendCount == 0)
        return false;
    if (--mSuspendCount == 0)
        NotifyRevert();
    return true;
}

void ObjectStore::AttachObserver(ObjectStoreObserver* observer)
{
    mObservers.Add(observer);
}

void ObjectStore::DetachObserver(ObjectStoreObserver* observer)
{
    mObservers.Detach(observer);
}

template <class Call>
void ObjectStore::ForEachObserver(Call call)
{
    // Notifications sent while suspended are dropped, not queued; the final Resume sends a revert
    // instead.
    if (mSuspendCount != 0)
        return;
    for (unsigned int i = 0; i < mObservers.Count(); ++i)
        call(mObservers[i]);
}

void ObjectStore::NotifyNewObject(ObjectHandle handle, IUnknown* item)
{
    ForEachObserver([&](ObjectStoreObserver* o) { o->OnOSNewItem(handle, item); });
}

void ObjectStore::NotifyDetachObject(ObjectHandle handle, IUnknown* item)
{
    ForEachObserver([&](ObjectStoreObserver* o) { o->OnOSDelItem(handle, item); });
}

void ObjectStore::NotifyItemInvalid(ObjectHandle handle, IUnknown* item, unsigned int code)
{
    ForEachObserver([&](ObjectStoreObserver* o) { o->OnOSItemInvalid(handle, item, code); });
}

void ObjectStore::NotifyRevert()
{
    ForEachObserver([](ObjectStoreObserver* o) { o->OnOSRevert(); });
}

} // namespace CAFCore
