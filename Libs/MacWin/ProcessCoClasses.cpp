/*
 * Implements the process registry of class objects. Registering takes a reference, stores the
 * object in the lowest free slot (whose index is the cookie) and points the class id at that slot.
 * Revoking empties the slot named by the cookie and drops that reference. Lookups take a reference
 * under the lock and query it after the lock is released. Releases and queries run outside the
 * lock.
 */
#include "MacWin/ProcessCoClasses.h"

#include "Base/Assert.h"

#include <cstdlib>
#include <vector>

ProcessCoClasses::ProcessCoClasses() : mClassObjects(32, 0, 0, true, true)
{
}

ProcessCoClasses::~ProcessCoClasses()
{
    ReleaseAll();
}

void ProcessCoClasses::ReleaseAll()
{
    // Objects are collected under the lock and released after it is dropped, so a Release that
    // calls back into the registry does not block on the non-recursive mutex.
    std::vector<IUnknown*> held;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSlotByClassId.clear();
        held.reserve(mClassObjects.Count());
        for (unsigned int pos = 0; pos < mClassObjects.Count(); ++pos) {
            held.push_back(static_cast<IUnknown*>(mClassObjects[pos]));
            mClassObjects[pos] = nullptr;
        }
    }
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        if (*it)
            (*it)->Release();
    }
}

HRESULT ProcessCoClasses::CoRegisterClassObject(const _GUID& clsid, IUnknown* classObject, unsigned int,
                                                unsigned int, unsigned int* cookie)
{
    // A null object would leave a free slot that the map still names.
    if (!classObject)
        return E_POINTER;
    // Registering the same class id again points the map at the new slot; the old slot stays
    // occupied until its own cookie is revoked.
    classObject->AddRef();
    std::lock_guard<std::mutex> lock(mMutex);
    const unsigned int slot = StoreInFreeSlot(classObject);
    mSlotByClassId[sys::ClassId(clsid)] = slot;
    if (cookie)
        *cookie = slot;
    return S_OK;
}

unsigned int ProcessCoClasses::StoreInFreeSlot(IUnknown* classObject)
{
    // Revoked slots are reused lowest first, so a cookie can be handed out again after a revoke.
    const unsigned int pos = FirstNullSlot();
    if (pos != kNoEmptyPos) {
        mClassObjects[pos] = classObject;
        return pos;
    }
    mClassObjects.VoidPtrArray::Add(static_cast<void*>(classObject));
    return mClassObjects.Count() - 1;
}

HRESULT ProcessCoClasses::CoRevokeClassObject(unsigned int dwRegister)
{
    // Released outside the lock, as in ReleaseAll.
    IUnknown* classObject = TakeSlot(dwRegister);
    classObject->Release();
    return S_OK;
}

IUnknown* ProcessCoClasses::TakeSlot(unsigned int dwRegister)
{
    std::lock_guard<std::mutex> lock(mMutex);
    KS_ASSERT(dwRegister < mClassObjects.Count());
    KS_ASSERT(mClassObjects[dwRegister]);
    IUnknown* classObject = static_cast<IUnknown*>(mClassObjects[dwRegister]);
    mClassObjects[dwRegister] = nullptr;
    // Only an entry that still names this slot is erased; a later registration of the same id
    // keeps its own entry.
    for (auto it = mSlotByClassId.begin(); it != mSlotByClassId.end(); ++it) {
        if (it->second == dwRegister) {
            mSlotByClassId.erase(it);
            break;
        }
    }
    return classObject;
}

HRESULT ProcessCoClasses::CoGetClassObject(const _GUID& clsid, unsigned int, void*, const _GUID& iid,
                                           void** out)
{
    IUnknown* classObject = nullptr;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const auto it = mSlotByClassId.find(sys::ClassId(clsid));
        // An unregistered class gives E_FAIL and leaves *out untouched.
        if (it == mSlotByClassId.end())
            return E_FAIL;
        const unsigned int pos = it->second;
        KS_ASSERT(pos < mClassObjects.Count());
        KS_ASSERT(mClassObjects[pos]);
        classObject = static_cast<IUnknown*>(mClassObjects[pos]);
        // The reference taken under the lock keeps the object alive if another thread revokes it
        // while QueryInterface runs; out then holds the query's own reference.
        classObject->AddRef();
    }
    const HRESULT result = classObject->QueryInterface(iid, out);
    classObject->Release();
    return result;
}

unsigned int ProcessCoClasses::FindEmptyPos() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return FirstNullSlot();
}

unsigned int ProcessCoClasses::FirstNullSlot() const
{
    // Callers hold the lock.
    const unsigned int pos = mClassObjects.Find(nullptr);
    return pos == utl::VoidPtrArray::kNotFound ? kNoEmptyPos : pos;
}

// Never destroyed, only emptied at exit: the objects it releases then, and
// statics built before it and destroyed after it, may still look up a class
// (a subject detaching from the event map), and find none.
ProcessCoClasses& GetCoClasses()
{
    static ProcessCoClasses* const gCoClasses = [] {
        auto* registry = new ProcessCoClasses();
        std::atexit([] { GetCoClasses().ReleaseAll(); });
        return registry;
    }();
    return *gCoClasses;
}
