/*
 * Creates the process's single framework object, registers it in the class-object registry and
 * fills its factory, and later empties and revokes it. InitCAFCore and CleanupCAFCore bracket the
 * framework's life, and GetFramework reports the global pointer between them. QueryInterface hands
 * out the bundled services, and every reference, whatever interface it came through, counts on the
 * one framework object. The organization and application names are plain stored strings.
 */
#include "CAF/CAFCore/CafCore.h"

#include "CAF/CAFCore/CafCoreApplication.h"
#include "CAF/CAFCore/CafCoreCommand.h"
#include "CAF/CAFCore/CafCoreContainer.h"
#include "CAF/CAFCore/Persist/BinStreamClasses.h"
#include "CAF/CAFCore/Persist/StreamObjectMap.h"
#include "CAF/CAFCore/undohistory.h"
#include "CAF/Client/CAFClassObject.h"
#include "CAF/Client/CAFClassObjectBase.h"
#include "CAF/Client/COMClassObjectAccessor.h"
#include "MacWin/my_windows.h"

namespace CAFCore {

CAFCore* gCAFCore = nullptr;
// Cookie from the registration, needed to revoke it.
unsigned int gRegId = 0;

namespace {

// Function-local statics are built at first use, so callers running during other files' static
// initialization find them ready.
CAF::String& OrganizationName()
{
    static CAF::String name;
    return name;
}

CAF::String& ApplicationName()
{
    static CAF::String name;
    return name;
}

} // namespace

// ---- the framework object

CAFCore::CAFCore()
    : mDynamicIdFactory(this), mEventMap(this), mUniqueIdAllocator(this), mObjectServices(this, this),
      mObjectFactory(this), mMsgProcessor(this), mRunningComponents(this)
{
}

CAFCore::~CAFCore() = default;

HRESULT CAFCore::QueryInterface(const _GUID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IUnknown* found = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ICAFFrameWork))
        found = static_cast<ICAFFrameWork*>(this);
    else if (IsEqualGUID(iid, IID_ICAFEventMap))
        found = static_cast<ICAFEventMap*>(&mEventMap);
    else if (IsEqualGUID(iid, IID_IDynamicIdFactory))
        found = static_cast<IDynamicIdFactory*>(&mDynamicIdFactory);
    else if (IsEqualGUID(iid, IID_IMessageProcessor))
        found = static_cast<IMessageProcessor*>(&mMsgProcessor);
    else if (IsEqualGUID(iid, IID_IObjectFactory))
        found = static_cast<IObjectFactory*>(&mObjectFactory);
    else if (IsEqualGUID(iid, IID_ISubject))
        found = mObjectServices.DebugSubject();
    else if (IsEqualGUID(iid, IID_IObjectServices))
        found = static_cast<IObjectServices*>(&mObjectServices);
    else if (IsEqualGUID(iid, IID_IUniqueIdAllocator))
        found = static_cast<IUniqueIdAllocator*>(&mUniqueIdAllocator);
    else if (IsEqualGUID(iid, IID_IRunningComponentRegistry))
        found = static_cast<IRunningComponentRegistry*>(&mRunningComponents);
    if (!found)
        return E_NOINTERFACE;
    // The reference goes on the framework object whichever service was found.
    AddRef();
    *out = found;
    return S_OK;
}

ULONG CAFCore::AddRef()
{
    return static_cast<ULONG>(++mRefCount);
}

ULONG CAFCore::Release()
{
    // The count is taken from the decrement itself, so of two racing releases only one sees 0.
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT CAFCore::Initialize()
{
    CAFClassObject::RegisterAll();
    return S_OK;
}

HRESULT CAFCore::Cleanup()
{
    // Events go first, then the factory reached through the registry; the result is E_FAIL if the
    // registry yields none.
    mEventMap.Flush();
    IObjectFactory* factory = COMClassObjectAccessor<IObjectFactory, &CLSID_CAFFrameWork>::Get();
    return factory ? factory->FlushFactory() : E_FAIL;
}

// ---- start and clean-up

HRESULT CafCoreRegisterObjects(IObjectFactory* factory)
{
    factory->RegisterClassObject(new CommandGroupClass());
    factory->RegisterClassObject(new CommandClass());
    factory->RegisterClassObject(new CAFAggregatableClass<Application>());
    factory->RegisterClassObject(CreateContainerClass());
    factory->RegisterClassObject(new BinOutStreamClass());
    factory->RegisterClassObject(new BinInStreamClass());
    factory->RegisterClassObject(new CAFClassFromTRAITS<TRAITSFromClass<StreamObjectMap>>());
    return factory->RegisterClassObject(new CAFClassFromTRAITS<TRAITSFromClass<CAFExecutor>>());
}

void InitCAFCore()
{
    if (gCAFCore)
        return;
    gCAFCore = new CAFCore();
    // Registered before Initialize, so the accessor used for the class-object registrations below
    // can reach the factory through the registry.
    CoRegisterClassObject(CLSID_CAFFrameWork, static_cast<ICAFFrameWork*>(gCAFCore), 2, 0, &gRegId);
    CAF::BeginFrameworkGeneration();
    gCAFCore->Initialize();
    CafCoreRegisterObjects(COMClassObjectAccessor<IObjectFactory, &CLSID_CAFFrameWork>::Get());
}

// The new generation starts before the revocation, so that objects released
// while the framework goes find no framework instead of a half-destroyed one.
void CleanupCAFCore()
{
    // A second call, after the pointer is cleared, returns at once.
    if (!gCAFCore)
        return;
    gCAFCore->Cleanup();
    CAF::BeginFrameworkGeneration();
    // Cleared before revocation, so GetFramework answers null from then on.
    gCAFCore = nullptr;
    CoRevokeClassObject(gRegId);
}

CAFCore* GetFramework()
{
    return gCAFCore;
}

void SetOrganizationName(const CAF::String& name)
{
    OrganizationName() = name;
}

void SetApplicationName(const CAF::String& name)
{
    ApplicationName() = name;
}

CAF::String GetOrganizationName()
{
    return OrganizationName();
}

CAF::String GetApplicationName()
{
    return ApplicationName();
}

} // namespace CAFCore
