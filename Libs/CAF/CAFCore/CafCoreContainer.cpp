#include "CAF/CAFCore/CafCoreContainer.h"

#include "CAF/Client/CAFClassObjectBase.h"

namespace CAFCore {

namespace {

constexpr std::uint32_t kContainerTypeId = 0x8000001Du;

// The container class object: containers are made only from a stream, and
// reading them is not built yet.
class ContainerClass : public CAFClassObjectBase<IPersistClassObject> {
public:
    ContainerClass() : CAFClassObjectBase(kContainerTypeId, CAF::String("N7CAFCore14COMMasterIndexE")) {}

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerQuery(iid, out, {&IID_IGenericClassObject, &IID_IPersistClassObject});
    }
    HRESULT CreateObject(IUnknown*, const _GUID&, IUnknown** out) override
    {
        if (out)
            *out = nullptr;
        return E_FAIL;
    }
    HRESULT CreateStreamedObject(std::uint32_t, IBinInStream*, IUnknown** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
};

} // namespace

IPersistClassObject* CreateContainerClass() { return new ContainerClass(); }

} // namespace CAFCore
