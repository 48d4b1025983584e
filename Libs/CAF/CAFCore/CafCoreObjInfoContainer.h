#pragma once

// CAFCore::CObjInfoContainer: a list of diagnosable objects, observing the
// debug subject. It records nothing by itself (its Notify ignores every event);
// AddObject and DelObject change the list. CEnumObjectInfo enumerates it.

#include "CAF/Client/IEventMap.h"
#include "CAF/Client/IObjectServices.h"
#include "CAF/String/CAFString.h"
#include "util/Array.h"

#include <cstdint>
#include <mutex>

namespace CAFCore {

class CObjInfoContainer : public IObserver {
public:
    static constexpr std::uint32_t kNotFound = 0xFFFFFFFFu;

    struct ObjectInfoEntry {
        IObjInfo* object; // no reference
        CAF::String name;
    };

    CObjInfoContainer();
    CObjInfoContainer(const CObjInfoContainer&) = delete;
    CObjInfoContainer& operator=(const CObjInfoContainer&) = delete;

    // A process-wide container of its own, built at first use.
    static CObjInfoContainer& GetObjectInfo();

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT RegisterEvents(ISubject* subject) override;
    HRESULT Notify(ISubject* subject, std::uint32_t event, std::uint32_t cookie, void* data) override;

    void AddObject(IObjInfo* object);
    void DelObject(IObjInfo* object);
    std::uint32_t Find(IObjInfo* object) const;
    std::uint32_t Count() const;
    IObjInfo* ObjectAt(std::uint32_t index) const;

    HRESULT EnummerateObjects(IEnumObjects** out);
    HRESULT DumpDiagnostics();
    HRESULT Close() { return S_OK; }

protected:
    virtual ~CObjInfoContainer() = default;

private:
    ULONG mRefCount = 0;
    utl::Array<ObjectInfoEntry, true, false> mObjects;
    mutable std::mutex mMutex;
};

class CEnumObjectInfo : public IEnumObjects {
public:
    CEnumObjectInfo(CObjInfoContainer* container, std::uint32_t position, std::uint32_t end);

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override;

    HRESULT Next(ULONG count, IObjInfo** out, ULONG* fetched) override;
    HRESULT Skip(ULONG count) override;
    HRESULT Reset() override;
    HRESULT Clone(IEnumObjects** out) override;

private:
    virtual ~CEnumObjectInfo();

    ULONG mRefCount = 0;
    CObjInfoContainer* mContainer; // one reference
    std::uint32_t mPosition;
    std::uint32_t mEnd;
};

} // namespace CAFCore
