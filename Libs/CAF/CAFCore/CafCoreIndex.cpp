/*
 * Keeps an ordered list of object handles into an ObjectStore and reports each change to its
 * IndexObservers, mostly as a begin/end pair around the change. The Index observes the store:
 * objects the store adds are appended, objects it drops are detached, and a store revert keeps
 * only the handles the store still has live. The store calls that Index makes itself run inside a
 * BusyScope, and the store callbacks do nothing while mBusy is set, so such changes are reported
 * once, by the calling method. While mSuspendCount is not zero nothing is reported, and the last
 * Resume sends one revert pair instead.
 */
#include "CAF/CAFCore/CafCoreIndex.h"

#include "Base/Assert.h"
#include "util/COMPtr.h"

#include <vector>

namespace CAFCore {

namespace {

constexpr unsigned int kIndexObserverStep = 8;

} // namespace

Index::Index(ObjectStore& store) : mObservers(0, 0, kIndexObserverStep, false, true), mStore(store)
{
    // The store is held by reference and must outlive the Index, which detaches from it in its
    // destructor.
    mStore.AttachObserver(this);
}

Index::~Index()
{
    mStore.DetachObserver(this);
}

// ---- what the store reports

void Index::OnOSNewItem(ObjectHandle handle, IUnknown* item)
{
    // Store objects added by other callers go to the end of the index.
    if (!mBusy)
        AppendHandle(handle, item);
}

void Index::OnOSDelItem(ObjectHandle handle, IUnknown* item)
{
    const unsigned int pos = mContainer.GetPos(handle);
    // Handles the index does not list are ignored.
    if (mBusy || pos == ObjectHandle::InvalidHandle)
        return;
    NotifyBeginDelItem(pos, handle, item);
    mContainer.Detach(pos);
    NotifyEndDelItem(pos, handle, item);
}

void Index::OnOSRevert()
{
    if (mBusy)
        return;
    NotifyBeginRevert();
    std::vector<ObjectHandle> live;
    live.reserve(GetCount());
    // Example: [h1, h2, h3] with h2 no longer live becomes [h1, h3]; order is kept, and observers
    // get only the revert pair, with no per-item deletions.
    for (unsigned int pos = 0; pos < GetCount(); ++pos) {
        if (mStore.IsLive(mContainer[pos]))
            live.push_back(mContainer[pos]);
    }
    mContainer.Flush();
    for (ObjectHandle handle : live)
        mContainer.Add(handle);
    NotifyEndRevert();
}

void Index::OnOSItemInvalid(ObjectHandle handle, IUnknown* item, unsigned int code)
{
    const unsigned int pos = mContainer.GetPos(handle);
    if (!mBusy && pos != ObjectHandle::InvalidHandle)
        NotifyItemInvalid(pos, handle, item, code);
}

// ---- contents

void Index::AppendHandle(ObjectHandle handle, IUnknown* item)
{
    const unsigned int pos = GetCount();
    NotifyBeginInsertItem(pos, handle, item);
    mContainer.Add(handle);
    NotifyEndInsertItem(pos, handle, item);
}

bool Index::AddItem(IUnknown* item)
{
    // The position is read before the store adds the object, and the store call sits inside the
    // busy scope so its new-item report does not append the handle a second time.
    const unsigned int pos = GetCount();
    ObjectHandle handle;
    {
        BusyScope busy(*this);
        handle = mStore.AddObject(item);
        NotifyBeginInsertItem(pos, handle, item);
        mContainer.Add(handle);
    }
    // The begin notice goes out inside the scope and the end notice after it; the result is always
    // true.
    NotifyEndInsertItem(pos, handle, item);
    return true;
}

bool Index::DetachItem(unsigned int pos)
{
    COMPtr<IUnknown> item;
    // The detached object is received into a local COMPtr that is dropped on return.
    return DetachItem(pos, item.Receive());
}

bool Index::DetachItem(unsigned int pos, IUnknown** out)
{
    CheckPosition(pos);
    const ObjectHandle handle = mContainer[pos];
    const COMPtr<IUnknown> item(mStore.GetObject(handle));
    NotifyBeginDelItem(pos, handle, item);
    // The handle leaves the list before the store detaches the object, and the store call runs
    // busy, so the store's delete report is ignored.
    mContainer.Detach(pos);
    {
        BusyScope busy(*this);
        mStore.DetachObject(handle, out);
    }
    NotifyEndDelItem(pos, handle, item);
    return true;
}

void Index::Flush()
{
    NotifyBeginRevert();
    {
        BusyScope busy(*this);
        // The store's own revert report is ignored; the list is then emptied, not filtered as
        // OnOSRevert does.
        mStore.Flush();
    }
    mContainer.Flush();
    NotifyEndRevert();
}

void Index::GetItem(unsigned int pos, IUnknown** out) const
{
    IUnknown* item = (*this)[pos];
    // The caller gets its own reference; a slot with a null object gives null.
    if (item)
        item->AddRef();
    *out = item;
}

unsigned int Index::Find(IUnknown* item) const
{
    // A linear search by identity; gives InvalidHandle when the item is absent.
    for (auto it = begin(); it != end(); ++it) {
        if (*it == item)
            return it.Position();
    }
    return ObjectHandle::InvalidHandle;
}

IUnknown* Index::operator[](unsigned int pos) const
{
    CheckPosition(pos);
    return mStore.GetObject(mContainer[pos]);
}

ObjectHandle Index::GetHandle(unsigned int pos) const
{
    CheckPosition(pos);
    return mContainer[pos];
}

void Index::InvalidateItem(unsigned int pos, unsigned int code)
{
    const ObjectHandle handle = GetHandle(pos);
    NotifyItemInvalid(pos, handle, mStore.GetObject(handle), code);
}

void Index::Invalidate()
{
    // An empty revert pair tells observers to reread everything.
    NotifyBeginRevert();
    NotifyEndRevert();
}

void Index::Grow(unsigned int count)
{
    // Never shrinks: a count at or below the current size does nothing.
    if (GetCount() >= count)
        return;
    {
        BusyScope busy(*this);
        NotifyBeginRevert();
        // Pads with store objects made from null, all under one revert pair; with 3 items, Grow(5)
        // adds two.
        while (GetCount() < count)
            mContainer.Add(mStore.AddObject(nullptr));
    }
    NotifyEndRevert();
}

void Index::CheckPosition(unsigned int pos) const
{
    // Both checks are assertions only; a bad position is not turned into an error.
    KS_ASSERT_TEXT(pos < GetCount(), "i < mCount");
    KS_ASSERT_TEXT(mContainer[pos] < mStore.GetSlotCount(), "i < GetCount()");
}

// ---- observers

void Index::AddObserver(IndexObserver* observer)
{
    mObservers.Add(observer);
}

void Index::DetachObserver(IndexObserver* observer)
{
    mObservers.Detach(observer);
}

bool Index::Resume()
{
    if (mSuspendCount == 0)
        return false;
    // Observers missed every change while suspended, so reaching zero sends one revert pair.
    if (--mSuspendCount == 0)
        Invalidate();
    return true;
}

template <class Call>
void Index::ForEachObserver(Call call)
{
    if (mSuspendCount != 0)
        return;
    // Count() is read again at each step.
    for (unsigned int i = 0; i < mObservers.Count(); ++i)
        call(mObservers[i]);
}

void Index::NotifyBeginInsertItem(unsigned int pos, ObjectHandle handle, IUnknown* item)
{
    ForEachObserver([&](IndexObserver* o) { o->OnBeginInsertItem(pos, handle, item); });
}

void Index::NotifyEndInsertItem(unsigned int pos, ObjectHandle handle, IUnknown* item)
{
    ForEachObserver([&](IndexObserver* o) { o->OnEndInsertItem(pos, handle, item); });
}

void Index::NotifyBeginDelItem(unsigned int pos, ObjectHandle handle, IUnknown* item)
{
    ForEachObserver([&](IndexObserver* o) { o->OnBeginDelItem(pos, handle, item); });
}

void Index::NotifyEndDelItem(unsigned int pos, ObjectHandle handle, IUnknown* item)
{
    ForEachObserver([&](IndexObserver* o) { o->OnEndDelItem(pos, handle, item); });
}

void Index::NotifyBeginRevert()
{
    ForEachObserver([](IndexObserver* o) { o->OnBeginRevert(); });
}

void Index::NotifyEndRevert()
{
    ForEachObserver([](IndexObserver* o) { o->OnEndRevert(); });
}

void Index::NotifyItemInvalid(unsigned int pos, ObjectHandle handle, IUnknown* item, unsigned int code)
{
    ForEachObserver([&](IndexObserver* o) { o->OnItemInvalid(pos, handle, item, code); });
}

void Index::NotifyReplaceItem(unsigned int pos, ObjectHandle oldHandle, IUnknown* oldItem,
                              ObjectHandle newHandle, IUnknown* newItem)
{
    ForEachObserver([&](IndexObserver* o) { o->OnReplaceItem(pos, oldHandle, oldItem, newHandle, newItem); });
}

} // namespace CAFCore
