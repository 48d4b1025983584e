#pragma once

// CAFCore::ObjectServices: the framework's debug event subject with the
// live-object container attached to it, and the table of object ids (1, 2, ...
// in order of creation). Framework objects are created and destroyed on the
// sync threads too, so the id table is locked.

#include "CAF/CAFCore/CafCoreBroadCastSubject.h"
#include "CAF/CAFCore/CafCoreObjInfoContainer.h"
#include "CAF/Client/IObjectServices.h"
#include "MacWin/atl/CComContainedObject.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"

#include <cstdint>
#include <map>
#include <mutex>

namespace CAFCore {

class ObjectServices : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>, public IObjectServices {
public:
    // The debug subject shares the owner's identity and count.
    explicit ObjectServices(IUnknown* owner);
    ObjectServices(const ObjectServices&) = delete;
    ObjectServices& operator=(const ObjectServices&) = delete;
    virtual ~ObjectServices();

    BEGIN_COM_MAP(ObjectServices)
    COM_INTERFACE_ENTRY(IObjectServices)
    END_COM_MAP()

    HRESULT EnummerateObjects(IEnumObjects** out) override;
    HRESULT GetDebugEventSubject(ISubject** out) override;
    HRESULT Close() override;
    HRESULT DumpObjectDetails() override;
    HRESULT OnObjectCreate(ICAFObject* object, std::uint32_t* id) override;
    HRESULT OnObjectDestroy(ICAFObject* object) override;
    HRESULT LookupObject(std::uint32_t id, ICAFObject** out) override;
    HRESULT PublishObject(ICAFObject* object, const char* name) override;
    HRESULT UnPublishObject(ICAFObject* object) override;

    ISubject* DebugSubject() { return &mDebugSubject; }

private:
    ATL::CComContainedObject<BroadCastSubject> mDebugSubject;
    CObjInfoContainer* mContainer; // one reference
    std::map<std::uint32_t, ICAFObject*> mLookupById;
    std::map<ICAFObject*, std::uint32_t> mIdByObject;
    std::uint32_t mNextId = 1;
    std::mutex mMutex;
};

} // namespace CAFCore
