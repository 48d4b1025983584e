#pragma once

// The process-wide class-object registry: class objects in numbered slots (the
// slot is the registration cookie, freed slots are reused lowest first) and a
// map from class id to the slot that answers its lookups. A lock keeps lookups
// on other threads safe while the main thread registers or revokes.

#include "Base/ComBase.h"
#include "sys/ClassId.h"
#include "util/COMArray.h"

#include <cstdint>
#include <map>
#include <mutex>

class ProcessCoClasses {
public:
    static constexpr unsigned int kNoEmptyPos = 0xFFFFFFFFu;

    ProcessCoClasses();
    ProcessCoClasses(const ProcessCoClasses&) = delete;
    ProcessCoClasses& operator=(const ProcessCoClasses&) = delete;
    ~ProcessCoClasses();

    HRESULT CoRegisterClassObject(const _GUID& clsid, IUnknown* classObject, unsigned int context,
                                  unsigned int flags, unsigned int* cookie);
    HRESULT CoRevokeClassObject(unsigned int dwRegister);
    HRESULT CoGetClassObject(const _GUID& clsid, unsigned int context, void* serverInfo, const _GUID& iid,
                             void** out);

    // The first null slot, or kNoEmptyPos when every slot is occupied.
    unsigned int FindEmptyPos() const;
    // Empties the registry, then releases what it held, last slot first: an
    // object that looks up a class as it goes finds none instead of a slot
    // already emptied.
    void ReleaseAll();

private:
    struct ClassIdLess {
        bool operator()(const sys::ClassId& a, const sys::ClassId& b) const
        {
            return sys::ClassId::UuidCompare(a, b) < 0;
        }
    };

    unsigned int FirstNullSlot() const;
    unsigned int StoreInFreeSlot(IUnknown* classObject);
    IUnknown* TakeSlot(unsigned int dwRegister);

    utl::IUnknownArray mClassObjects;
    std::map<sys::ClassId, std::uint32_t, ClassIdLess> mSlotByClassId;
    mutable std::mutex mMutex;
};

// The one registry of the process, built at first use and emptied at exit.
ProcessCoClasses& GetCoClasses();
