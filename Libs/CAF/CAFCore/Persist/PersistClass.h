#pragma once

#include "CAF/Client/CAFClassObjectBase.h"

struct IBinInStream;

// The GUID behind the class ids of persisted document objects: fixture classes
// are TypeIdClass<&GUID_DocumentObjects, 0u>.
inline constexpr _GUID GUID_DocumentObjects = {
    0x898A2933, 0x1CBB, 0x4D08, {0xA1, 0x85, 0x28, 0x7C, 0xB5, 0x7A, 0xD8, 0x47}};

// The class object of a persistable class T, through which a stream recreates
// T's objects from their class id: T is built by T(classId, stream), which
// reads its record and reports an unreadable one by throwing (the exception
// passes to the stream's reader). Objects of T are made only from a stream.
template <class TRAITS>
class CAFPersistClassFromTRAITS : public CAFClassObjectBase<IPersistClassObject> {
public:
    using T = typename TRAITS::Class;

    CAFPersistClassFromTRAITS() : CAFClassObjectBase(TRAITS::GetTypeId(), TRAITS::GetName()) {}

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerQuery(iid, out, {&IID_IGenericClassObject, &IID_IPersistClassObject});
    }

    HRESULT CreateObject(IUnknown*, const _GUID&, IUnknown** out) override
    {
        *out = nullptr;
        return E_FAIL;
    }

    HRESULT CreateStreamedObject(std::uint32_t classId, IBinInStream* stream, IUnknown** out) override
    {
        *out = nullptr;
        T* object = new T(classId, stream);
        object->AddRef();
        const HRESULT hr = object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
        object->Release();
        return hr;
    }
};
