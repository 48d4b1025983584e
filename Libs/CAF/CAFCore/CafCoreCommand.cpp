#include "CAF/CAFCore/CafCoreCommand.h"

#include "Base/Assert.h"
#include "CAF/String/CAFString.h"

#include <typeinfo>

namespace CAFCore {

namespace {

// Answers IUnknown, ICAFClassObject and the class's own interface with the class object.
template <class I>
HRESULT AnswerClassQuery(I* classObject, const _GUID& iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_ICAFClassObject) && !IsEqualGUID(iid, I::GetIID()))
        return E_NOINTERFACE;
    classObject->AddRef();
    *out = classObject;
    return S_OK;
}

HRESULT NameOf(const std::type_info& type, ICAFString** name)
{
    CAF::String(type.name()).GetADIStringI(name);
    return S_OK;
}

} // namespace

CommandClass* CommandImpl::smClassObject = nullptr;

// ---- CommandClass

CommandClass::CommandClass()
{
    KS_ASSERT(CommandImpl::smClassObject == nullptr);
    CommandImpl::smClassObject = this;
}

CommandClass::~CommandClass() { CommandImpl::smClassObject = nullptr; }

HRESULT CommandClass::QueryInterface(const _GUID& iid, void** out)
{
    if (out && IsEqualGUID(iid, IID_ISubject)) {
        AddRef();
        *out = static_cast<ISubject*>(this);
        return S_OK;
    }
    return AnswerClassQuery<ICAFCommandClass>(this, iid, out);
}

ULONG CommandClass::Release()
{
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT CommandClass::GetTypeId(std::uint32_t* typeId) const
{
    *typeId = kTypeId;
    return S_OK;
}

HRESULT CommandClass::GetCategory(const _GUID** category) const
{
    *category = nullptr;
    return S_OK;
}

HRESULT CommandClass::GetObjectName(ICAFString** name) const { return NameOf(typeid(CommandClass), name); }

// ---- CommandGroupClass

HRESULT CommandGroupClass::QueryInterface(const _GUID& iid, void** out)
{
    return AnswerClassQuery<ICAFCommandGroupClass>(this, iid, out);
}

ULONG CommandGroupClass::Release()
{
    const std::int32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

HRESULT CommandGroupClass::GetTypeId(std::uint32_t* typeId) const
{
    *typeId = kTypeId;
    return S_OK;
}

HRESULT CommandGroupClass::GetCategory(const _GUID** category) const
{
    *category = nullptr;
    return S_OK;
}

HRESULT CommandGroupClass::GetObjectName(ICAFString** name) const { return NameOf(typeid(CommandGroupClass), name); }

} // namespace CAFCore
