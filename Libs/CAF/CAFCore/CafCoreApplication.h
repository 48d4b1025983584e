#pragma once

// CAFCore::Application: the framework's application object, which only ever
// lives aggregated inside the host's application object (class 0x80000023).
// Init makes the document manager and registers the class objects the host
// builds its documents, document classes and view classes with.

#include "CAF/Client/CafIds.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "MacWin/atl/ComMap.h"

struct IDocManager;

inline constexpr _GUID IID_ICAFCoreApplication = {
    0x2c1e744f, 0xb1f2, 0x4a74, {0xb4, 0xdc, 0x22, 0x47, 0xfb, 0x51, 0xf2, 0x58}};

struct ICAFCoreApplication : IUnknown {
    static const IID& GetIID() { return IID_ICAFCoreApplication; }

    // The manager with a reference; null before Init.
    virtual HRESULT GetDocManager(IDocManager** out) = 0;
    virtual HRESULT Init() = 0;

protected:
    ~ICAFCoreApplication() = default;
};

namespace CAFCore {

class Application : public ATL::CComObjectRootEx<ATL::CComSingleThreadModel>, public ICAFCoreApplication {
public:
    using TypeId = StaticTypeIdClass<0x80000023u>;

    Application() = default;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
    virtual ~Application();

    BEGIN_COM_MAP(Application)
    COM_INTERFACE_ENTRY(ICAFCoreApplication)
    END_COM_MAP()

    HRESULT GetDocManager(IDocManager** out) override;
    // Once only: a second call keeps the first manager and class objects.
    HRESULT Init() override;

private:
    IDocManager* mDocManager = nullptr;
};

} // namespace CAFCore
