#pragma once

// CAFCore::CAFCore: the framework object, one per process. It bundles the
// framework's services as sub-objects behind one reference count and one
// QueryInterface, and is found through the class-object registry under
// CLSID_CAFFrameWork between InitCAFCore and CleanupCAFCore.

#include "CAF/CAFCore/CafCoreDynIdFactory.h"
#include "CAF/CAFCore/CafCoreEventMap.h"
#include "CAF/CAFCore/CafCoreMsgProcessor.h"
#include "CAF/CAFCore/CafCoreObjectFactory.h"
#include "CAF/CAFCore/CafCoreObjectServices.h"
#include "CAF/CAFCore/CafCoreRunningComponents.h"
#include "CAF/Client/ICAFFrameWork.h"
#include "CAF/String/CAFString.h"
#include "MacWin/atl/CComContainedObject.h"

#include <atomic>
#include <cstdint>

namespace CAFCore {

class CAFCore : public ICAFFrameWork {
public:
    CAFCore();
    CAFCore(const CAFCore&) = delete;
    CAFCore& operator=(const CAFCore&) = delete;
    ~CAFCore() override;

    // IUnknown and ICAFFrameWork give the object itself; each service's id gives that service.
    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    // The count is shared by every interface and changes atomically: the
    // accessors of several threads ask for their interface at first use.
    ULONG AddRef() override;
    ULONG Release() override;

    // Registers the class objects on the static list.
    HRESULT Initialize() override;
    // Empties the event table, then the object factory.
    HRESULT Cleanup() override;

    EventMap& GetEventMap() { return mEventMap; }

private:
    ATL::CComContainedObject<DynamicIdFactoryImpl> mDynamicIdFactory;
    ATL::CComContainedObject<EventMap> mEventMap;
    ATL::CComContainedObject<UniqueIdAllocator> mUniqueIdAllocator;
    ATL::CComContainedObject<ObjectServices> mObjectServices;
    ATL::CComContainedObject<ObjectFactoryImpl> mObjectFactory;
    ATL::CComContainedObject<MsgProcessor> mMsgProcessor;
    ATL::CComContainedObject<RunningComponentRegistry> mRunningComponents;
    std::atomic<std::int32_t> mRefCount{0};
};

extern CAFCore* gCAFCore;
extern unsigned int gRegId;

// Creates and registers the framework and its class objects; called once by
// main after CoInitialize. A second call while it runs does nothing.
void InitCAFCore();
// Empties and revokes the framework; afterwards framework calls do nothing.
void CleanupCAFCore();
// Null before InitCAFCore and after CleanupCAFCore.
CAFCore* GetFramework();

// Registers the framework's own class objects, in their fixed order; the
// result is the last registration's.
HRESULT CafCoreRegisterObjects(IObjectFactory* factory);

void SetOrganizationName(const CAF::String& name);
void SetApplicationName(const CAF::String& name);
CAF::String GetOrganizationName();
CAF::String GetApplicationName();

} // namespace CAFCore
