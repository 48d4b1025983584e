#pragma once

// Class-object templates. CAFClassObjectBase<I> holds what every class object
// knows (reference count, category, name, class id) and links itself into the
// static list. CAFClass<T> creates plain T objects; CAFAggregatableClass<T>
// creates T only inside an outer object (an ATL::CComAggObject). The ...TRAITS
// forms take the class id and name from TRAITSFromClass<T>: T::TypeId::GetId()
// and the compiler's type name of T.
//
// Class objects are shared by every thread that creates objects, so their
// count changes atomically.

#include "Base/ComBase.h"
#include "CAF/Client/CAFClassObject.h"
#include "CAF/Client/IObjectFactory.h"
#include "CAF/Client/QueryAnswer.h"
#include "CAF/String/CAFString.h"
#include "MacWin/atl/CComAggObject.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <typeinfo>

template <class T>
struct TRAITSFromClass {
    using Class = T;
    static std::uint32_t GetTypeId() { return T::TypeId::GetId(); }
    static CAF::String GetName() { return CAF::String(typeid(T).name()); }
};

template <class I>
class CAFClassObjectBase : public I, public CAFClassObject {
public:
    CAFClassObjectBase(std::uint32_t classId, const CAF::String& name, const _GUID* category = nullptr)
        : mCategory(category), mName(name), mClassId(classId)
    {
    }

    ULONG AddRef() override { return static_cast<ULONG>(++mRefCount); }
    ULONG Release() override
    {
        const std::int32_t count = --mRefCount;
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

    HRESULT GetTypeId(std::uint32_t* typeId) const override
    {
        *typeId = mClassId;
        return S_OK;
    }
    HRESULT GetCategory(const _GUID** category) const override
    {
        *category = mCategory;
        return S_OK;
    }
    HRESULT GetObjectName(ICAFString** name) const override
    {
        mName.GetADIStringI(name);
        return S_OK;
    }

    ICAFClassObject* CreateClassObject() override { return this; }

protected:
    // IUnknown, ICAFClassObject and the given ids, all answered by this object's I.
    HRESULT AnswerQuery(const _GUID& iid, void** out, std::initializer_list<const _GUID*> own)
    {
        const bool known = IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ICAFClassObject);
        return CAF::HandOut<I>(this, known || CAF::IsAnyOf(iid, own), out);
    }

private:
    std::atomic<std::int32_t> mRefCount{0};
    const _GUID* mCategory;
    CAF::String mName;
    std::uint32_t mClassId;
};

// Plain objects: T is built with count 0 and asked for the interface.
template <class T, class TRAITS = TRAITSFromClass<T>>
class CAFClass : public CAFClassObjectBase<IGenericClassObject> {
public:
    CAFClass() : CAFClassObjectBase(TRAITS::GetTypeId(), TRAITS::GetName()) {}
    using CAFClassObjectBase<IGenericClassObject>::CAFClassObjectBase;

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerQuery(iid, out, {&IID_IGenericClassObject});
    }

    HRESULT CreateObject(IUnknown* outer, const _GUID& iid, IUnknown** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return E_FAIL;
        T* object = new T();
        // A query that fails must not leave the new object behind.
        object->AddRef();
        const HRESULT hr = object->QueryInterface(iid, reinterpret_cast<void**>(out));
        object->Release();
        return hr;
    }
};

template <class TRAITS>
class CAFClassFromTRAITS : public CAFClass<typename TRAITS::Class, TRAITS> {
};

// Objects that live only inside an outer object: the aggregate's own IUnknown
// is handed out whatever interface was asked for.
template <class T, class TRAITS = TRAITSFromClass<T>>
class CAFAggregatableClass : public CAFClassObjectBase<IGenericClassObject> {
public:
    CAFAggregatableClass() : CAFClassObjectBase(TRAITS::GetTypeId(), TRAITS::GetName()) {}
    using CAFClassObjectBase<IGenericClassObject>::CAFClassObjectBase;

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerQuery(iid, out, {&IID_IGenericClassObject});
    }

    HRESULT CreateObject(IUnknown* outer, const _GUID&, IUnknown** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!outer)
            return E_FAIL;
        auto* aggregate = new ATL::CComAggObject<T>(outer);
        aggregate->AddRef();
        *out = aggregate;
        return S_OK;
    }
};

template <class TRAITS>
class CAFAggClassFromTraits : public CAFAggregatableClass<typename TRAITS::Class, TRAITS> {
};
