/*
 * Sets up the application's document manager once and registers the class objects that share the
 * application and the manager. The manager is held until the application is destroyed.
 */
#include "CAF/CAFCore/CafCoreApplication.h"

#include "CAF/CAFCore/CafCoreDocAggBaseClass.h"
#include "CAF/CAFCore/CafCoreDocClassBase.h"
#include "CAF/CAFCore/CafCoreDocManager.h"
#include "CAF/CAFCore/viewclassaggbase.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "MacWin/atl/CComObject.h"
#include "util/COMPtr.h"

namespace CAFCore {

namespace {

// The factory keeps a class object it accepts; one it refuses goes with the hold.
void Register(IObjectFactory* factory, ICAFClassObject* classObject)
{
    const COMPtr<ICAFClassObject> held(classObject);
    if (factory)
        factory->RegisterClassObject(classObject);
}

} // namespace

Application::~Application()
{
    if (mDocManager)
        mDocManager->Release();
}

// A null manager still succeeds, leaving null in out.
HRESULT Application::GetDocManager(IDocManager** out)
{
    if (!out)
        return E_POINTER;
    *out = mDocManager;
    if (mDocManager)
        mDocManager->AddRef();
    return S_OK;
}

HRESULT Application::Init()
{
    if (mDocManager)
        return S_OK;
    // The ICAFApplication interface of this object, passed to the manager and to each class
    // object.
    COMQPtr<ICAFApplication> application(static_cast<ICAFCoreApplication*>(this));

    // The new manager starts at a count of 0; the AddRef below is the application's own hold,
    // dropped in the destructor.
    auto* manager = new ATL::CComObject<DocManager>();
    manager->Init(application.Get());
    mDocManager = manager;
    mDocManager->AddRef();

    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    Register(factory, new DocumentAggBaseClass(application.Get(), mDocManager));
    Register(factory, new DocumentClassAggBaseClass(application.Get()));
    Register(factory, new ViewClassAggBaseClass(application.Get()));
    return S_OK;
}

} // namespace CAFCore
