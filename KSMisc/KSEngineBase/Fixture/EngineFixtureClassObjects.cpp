#include "KSEngineBase/Fixture/EngineFixtureClassObjects.h"

#include "CAF/CAFCore/Persist/PersistClass.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "KSEngineBase/Fixture/Fixture.h"
#include "KSEngineBase/Fixture/FixtureCell.h"

namespace lxe {

namespace {

// A fixture that cannot be read is no object: the stream passes over its record.
class FixtureClassObject : public CAFPersistClassFromTRAITS<TRAITSFromClass<Fixture>> {
public:
    HRESULT CreateStreamedObject(std::uint32_t classId, IBinInStream* stream, IUnknown** out) override
    {
        *out = nullptr;
        Fixture* fixture = Fixture::CreateFromStream(classId, stream);
        if (fixture == nullptr)
            return E_FAIL;
        fixture->AddRef();
        const HRESULT hr = fixture->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
        fixture->Release();
        return hr;
    }
};

HRESULT Register(IObjectFactory* factory, ICAFClassObject* created)
{
    // Held here while the factory takes its own reference; a refused one goes.
    const COMPtr<ICAFClassObject> classObject(created);
    return factory->RegisterClassObject(classObject);
}

} // namespace

HRESULT RegisterEngineFixtureClassObjects()
{
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    if (factory == nullptr)
        return E_FAIL;
    const HRESULT cells = Register(factory, new CAFPersistClassFromTRAITS<TRAITSFromClass<FixtureCell>>());
    const HRESULT fixtures = Register(factory, new FixtureClassObject());
    return FAILED(cells) ? cells : fixtures;
}

} // namespace lxe
