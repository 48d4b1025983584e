#include "KSEngineBase/Fixture/FixtureClassObject.h"

#include "CAF/CAFCore/Persist/PersistClass.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "KSEngineBase/Fixture/FixtureClass.h"

namespace lxe {

HRESULT RegisterFixtureClassObject()
{
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    if (factory == nullptr)
        return E_FAIL;
    // Held here while the factory takes its own reference; a refused one goes.
    const COMPtr<ICAFClassObject> classObject(new CAFPersistClassFromTRAITS<TRAITSFromClass<FixtureClass>>());
    return factory->RegisterClassObject(classObject);
}

} // namespace lxe
