#pragma once

// CAFCore::Application: the framework's application object, which only ever
// lives aggregated inside the host's application object (class 0x80000023).
// So far it is the aggregate's inner object alone, answering ICAFCoreApplication.

#include "CAF/Client/CafIds.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"

inline constexpr _GUID IID_ICAFCoreApplication = {
    0x2c1e744f, 0xb1f2, 0x4a74, {0xb4, 0xdc, 0x22, 0x47, 0xfb, 0x51, 0xf2, 0x58}};

struct ICAFCoreApplication : IUnknown {
    static const IID& GetIID() { return IID_ICAFCoreApplication; }

protected:
    ~ICAFCoreApplication() = default;
};

namespace CAFCore {

class Application : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>, public ICAFCoreApplication {
public:
    using TypeId = StaticTypeIdClass<0x80000023u>;

    virtual ~Application() = default;

    BEGIN_COM_MAP(Application)
    COM_INTERFACE_ENTRY(ICAFCoreApplication)
    END_COM_MAP()
};

} // namespace CAFCore
