#pragma once

// A class object for factory tests: it carries a tag, hands itself out from
// CreateObject, records the stream it was asked to read from, and counts its
// destruction.

#include "CAF/Client/CAFClassObjectBase.h"

#include <string>

namespace cafcoretest {

class TestClassObject : public CAFClassObjectBase<IPersistClassObject> {
public:
    TestClassObject(std::uint32_t classId, std::string tag, const _GUID* category = nullptr,
                    int* destroyed = nullptr)
        : CAFClassObjectBase(classId, CAF::String(tag.c_str()), category), mTag(std::move(tag)),
          mDestroyed(destroyed)
    {
    }
    ~TestClassObject() override
    {
        if (mDestroyed)
            ++*mDestroyed;
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerQuery(iid, out, {&IID_IGenericClassObject, &IID_IPersistClassObject});
    }
    HRESULT CreateObject(IUnknown*, const _GUID&, IUnknown** out) override
    {
        AddRef();
        *out = static_cast<IPersistClassObject*>(this);
        return S_OK;
    }
    HRESULT CreateStreamedObject(std::uint32_t classId, IBinInStream* stream, IUnknown** out) override
    {
        streamedClassId = classId;
        streamedFrom = stream;
        return CreateObject(nullptr, IID_IUnknown, out);
    }

    const std::string& Tag() const { return mTag; }

    std::uint32_t streamedClassId = 0;
    IBinInStream* streamedFrom = nullptr;

private:
    std::string mTag;
    int* mDestroyed;
};

// The tag of the class object registered under the id, or "" when there is none.
inline std::string TagOf(IObjectFactory* factory, std::uint32_t classId)
{
    IUnknown* found = nullptr;
    if (FAILED(factory->GetClassObject(classId, IID_IPersistClassObject, &found)))
        return "";
    auto* classObject =
        static_cast<TestClassObject*>(static_cast<IPersistClassObject*>(static_cast<void*>(found)));
    const std::string tag = classObject->Tag();
    found->Release();
    return tag;
}

} // namespace cafcoretest
