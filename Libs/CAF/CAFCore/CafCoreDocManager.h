#pragma once

// CAFCore::DocManager: the document manager, made aggregated in a host object
// through its class object 0x80000024. That class object is registered by the
// static registrar gDocManagerClass when the framework starts; so far the
// manager is the aggregate's inner object alone, answering IDocManager.

#include "CAF/Client/CAFClassObject.h"
#include "CAF/Client/CAFClassObjectBase.h"
#include "CAF/Client/CafIds.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"

inline constexpr _GUID IID_IDocManager = {
    0xe92da428, 0x69e8, 0x494b, {0x92, 0xa4, 0x6a, 0x61, 0xff, 0xfd, 0xc7, 0x48}};

struct ICAFApplication;

struct IDocManager : IUnknown {
    static const IID& GetIID() { return IID_IDocManager; }

    // The application with a reference, or null.
    virtual HRESULT GetApplication(ICAFApplication** out) = 0;

protected:
    ~IDocManager() = default;
};

namespace CAFCore {

class DocManager : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>, public IDocManager {
public:
    using TypeId = StaticTypeIdClass<0x80000024u>;

    virtual ~DocManager() = default;

    HRESULT GetApplication(ICAFApplication** out) override
    {
        *out = nullptr;
        return S_OK;
    }

    BEGIN_COM_MAP(DocManager)
    COM_INTERFACE_ENTRY(IDocManager)
    END_COM_MAP()
};

extern RegisterClassObject<CAFAggregatableClass<DocManager>> gDocManagerClass;

} // namespace CAFCore
