/*
 * Keeps a process-wide list of IObjInfo entries. It is reached through GetObjectInfo, and one
 * mutex guards both the list and the reference count. Each list method takes the lock for its own
 * call only, so a Count followed by ObjectAt can see a list changed in between. ObjectAt returns
 * null for a position no longer present. CEnumObjectInfo holds a reference to the container and
 * walks positions from its start up to the count taken when it was made. Registered events reach
 * Notify, which ignores them.
 */
#include "CAF/CAFCore/CafCoreObjInfoContainer.h"

#include "CAF/Client/CAFObjectDiags.h"
#include "CAF/Client/QueryAnswer.h"
#include "util/COMPtr.h"

#include <algorithm>

namespace CAFCore {

// ---- CObjInfoContainer

CObjInfoContainer::CObjInfoContainer() : mObjects(32, 32)
{
}

CObjInfoContainer& CObjInfoContainer::GetObjectInfo()
{
    // Made on the first call and kept by the function-local static pointer from then on.
    static const COMPtr<CObjInfoContainer> container(new CObjInfoContainer());
    return *container;
}

HRESULT CObjInfoContainer::QueryInterface(const _GUID& iid, void** out)
{
    return CAF::AnswerQuery<IObserver>(this, iid, out, {&IID_IObserver});
}

ULONG CObjInfoContainer::AddRef()
{
    std::lock_guard<std::mutex> lock(mMutex);
    return ++mRefCount;
}

ULONG CObjInfoContainer::Release()
{
    ULONG count = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The lock is released before delete, because delete destroys the mutex it would still
        // hold.
        count = --mRefCount;
    }
    if (count == 0)
        delete this;
    return count;
}

HRESULT CObjInfoContainer::RegisterEvents(ISubject* subject)
{
    // The subject must be non-null. Notify ignores all four events.
    for (std::uint32_t event :
         {CAF::kObjectCreated, CAF::kReferenceCountChanged, CAF::kInterfaceQueried, CAF::kObjectDestroyed})
        subject->RegisterEvent(this, event, 0);
    return S_OK;
}

HRESULT CObjInfoContainer::Notify(ISubject*, std::uint32_t, std::uint32_t, void*)
{
    return S_OK;
}

void CObjInfoContainer::AddObject(IObjInfo* object)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Duplicates are allowed; DelObject and Find both act on the first match only.
    mObjects.Add(ObjectInfoEntry{object, CAF::String()});
}

void CObjInfoContainer::DelObject(IObjInfo* object)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (std::uint32_t i = 0; i < mObjects.Count(); ++i) {
        if (mObjects[i].object == object) {
            mObjects.Detach(i);
            return;
        }
    }
}

std::uint32_t CObjInfoContainer::Find(IObjInfo* object) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (std::uint32_t i = 0; i < mObjects.Count(); ++i) {
        if (mObjects[i].object == object)
            return i;
    }
    return kNotFound;
}

std::uint32_t CObjInfoContainer::Count() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mObjects.Count();
}

IObjInfo* CObjInfoContainer::ObjectAt(std::uint32_t index) const
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Out-of-range positions give null rather than failing, which Next and DumpDiagnostics rely
    // on.
    return index < mObjects.Count() ? mObjects[index].object : nullptr;
}

HRESULT CObjInfoContainer::EnummerateObjects(IEnumObjects** out)
{
    if (!out)
        return E_POINTER;
    *out = new CEnumObjectInfo(this, 0, Count());
    (*out)->AddRef();
    return S_OK;
}

HRESULT CObjInfoContainer::DumpDiagnostics()
{
    for (std::uint32_t i = 0; i < Count(); ++i) {
        // Entries removed during the walk read as null and are skipped.
        if (IObjInfo* object = ObjectAt(i)) {
            object->AddRef();
            object->Release();
        }
    }
    return S_OK;
}

// ---- CEnumObjectInfo

CEnumObjectInfo::CEnumObjectInfo(CObjInfoContainer* container, std::uint32_t position, std::uint32_t end)
    : mContainer(container), mPosition(position), mEnd(end)
{
    // The reference is held for the enumerator's lifetime and dropped in the destructor.
    mContainer->AddRef();
}

CEnumObjectInfo::~CEnumObjectInfo()
{
    mContainer->Release();
}

HRESULT CEnumObjectInfo::QueryInterface(const _GUID& iid, void** out)
{
    return CAF::AnswerQuery<IEnumObjects>(this, iid, out, {&IID_IEnumObjects});
}

ULONG CEnumObjectInfo::Release()
{
    const ULONG count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

// out must have room for count pointers. Each non-null entry handed out carries a new reference.
// E.g. mEnd 10, count now 8, position 6, count 5: two are handed, fetched is 2 and the result is
// S_FALSE.
HRESULT CEnumObjectInfo::Next(ULONG count, IObjInfo** out, ULONG* fetched)
{
    ULONG handed = 0;
    // Entries removed since the enumerator was made are not handed out.
    const std::uint32_t end = std::min(mEnd, mContainer->Count());
    for (; handed < count && mPosition < end; ++handed, ++mPosition) {
        IObjInfo* object = mContainer->ObjectAt(mPosition);
        if (object)
            object->AddRef();
        out[handed] = object;
    }
    if (fetched)
        *fetched = handed;
    return handed == count ? S_OK : S_FALSE;
}

HRESULT CEnumObjectInfo::Skip(ULONG count)
{
    ULONG skipped = 0;
    // Skip stops at mEnd, not at the container's current count, so a later Next may hand out
    // nothing.
    for (; skipped < count && mPosition < mEnd; ++skipped)
        ++mPosition;
    return skipped == count ? S_OK : S_FALSE;
}

HRESULT CEnumObjectInfo::Reset()
{
    // A walk cannot be restarted; Clone continues from the current position instead.
    return E_NOTIMPL;
}

HRESULT CEnumObjectInfo::Clone(IEnumObjects** out)
{
    if (!out)
        return E_POINTER;
    *out = new CEnumObjectInfo(mContainer, mPosition, mEnd);
    (*out)->AddRef();
    return S_OK;
}

} // namespace CAFCore
