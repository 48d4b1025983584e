#pragma once

// Items for the container tests and the container fuzz target: objects that
// carry a number and, optionally, a name; the persistable kind also writes
// itself to a stream (u32 number, then the name) and is made again from it
// through its registered class. Every item is counted while alive, so a test
// can show that nothing leaked. ValueCompare orders items by number.

#include "CAF/CAFCore/Persist/PersistClass.h"
#include "CAF/CAFCore/Stream/IBinInStream.h"
#include "CAF/CAFCore/Stream/IBinOutStream.h"
#include "CAF/CAFCore/Stream/IPersistObject.h"
#include "CAF/Client/CafIds.h"
#include "CAF/Client/Errors/CAFX.h"
#include "CAF/Client/Index/CAFArray.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "CAF/Client/QueryAnswer.h"
#include "CAF/String/CAFString.h"
#include "Support/FrameworkTestObjects.h"
#include "util/COMPtr.h"

#include <string>

namespace containertest {

inline constexpr _GUID IID_ITestItem = {
    0x5D1E0A41, 0x7B52, 0x4C3E, {0x9A, 0x10, 0x2F, 0x6B, 0x8C, 0x31, 0xE4, 0x07}};
inline constexpr _GUID GUID_TestItemClasses = {
    0x5D1E0A42, 0x7B52, 0x4C3E, {0x9A, 0x10, 0x2F, 0x6B, 0x8C, 0x31, 0xE4, 0x07}};

struct ITestItem : IUnknown {
    static const IID& GetIID() { return IID_ITestItem; }
    virtual int Value() const = 0;

protected:
    ~ITestItem() = default;
};

class TestItem : public ITestItem, public INameableObject {
public:
    explicit TestItem(int value, char const* name = nullptr) : mValue(value), mNamed(name != nullptr)
    {
        if (name)
            mName = CAF::String(name);
        ++Live();
    }
    virtual ~TestItem() { --Live(); }

    // Items of every test-item class alive right now.
    static int& Live()
    {
        static int live = 0;
        return live;
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ITestItem))
            *out = static_cast<ITestItem*>(this);
        else if (mNamed && IsEqualGUID(iid, IID_INameableObject))
            *out = static_cast<INameableObject*>(this);
        else
            return QueryMore(iid, out);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override
    {
        const ULONG count = --mRefCount;
        if (count == 0)
            delete this;
        return count;
    }
    int Value() const override { return mValue; }
    ICAFString* GetName() override { return mName.GetADIStringINoAddRef(); }
    ULONG RefCount() const { return mRefCount; }

protected:
    virtual HRESULT QueryMore(const _GUID&, void**) { return E_NOINTERFACE; }

    int mValue;
    bool mNamed;
    CAF::String mName;
    ULONG mRefCount = 0;
};

class PersistItem : public TestItem, public IPersistObject {
public:
    struct Traits {
        using Class = PersistItem;
        static std::uint32_t GetTypeId() { return CAFId(GUID_TestItemClasses, 1); }
        static CAF::String GetName() { return CAF::String("PersistItem"); }
    };

    explicit PersistItem(int value, char const* name = nullptr) : TestItem(value, name) {}
    // Made by a stream; an unreadable record throws, as the framework's readers do.
    PersistItem(std::uint32_t, IBinInStream* stream) : TestItem(0)
    {
        unsigned int value = 0;
        ICAFString* name = nullptr;
        if (FAILED(stream->ReadWord32(&value)) || FAILED(stream->ReadADIString(&name)))
            throw CAF::XCAF(static_cast<long>(0x8004820Du));
        mValue = static_cast<int>(value);
        mName = CAF::String(name);
        if (name)
            name->Release();
        mNamed = mName.Len() != 0;
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return TestItem::QueryInterface(iid, out);
    }
    ULONG AddRef() override { return TestItem::AddRef(); }
    ULONG Release() override { return TestItem::Release(); }

    HRESULT Read(IBinInStream*) override { return E_NOTIMPL; }
    HRESULT Write(IBinOutStream* stream) const override
    {
        stream->WriteWord32(static_cast<unsigned int>(mValue));
        stream->WriteADIString(mName.GetADIStringINoAddRef());
        return stream->StreamState();
    }
    HRESULT GetObjId(unsigned int* classId) const override
    {
        *classId = Traits::GetTypeId();
        return S_OK;
    }

    // Once per running framework; a second registration is refused harmlessly.
    static void Register()
    {
        if (IObjectFactory* factory = ObjectFactoryAccessor::Get())
            factory->RegisterClassObject(new CAFPersistClassFromTRAITS<Traits>());
    }

protected:
    HRESULT QueryMore(const _GUID& iid, void** out) override
    {
        if (!IsEqualGUID(iid, IID_IPersistObject))
            return E_NOINTERFACE;
        *out = static_cast<IPersistObject*>(this);
        AddRef();
        return S_OK;
    }
};

// A new item as its identity, with the one reference the pointer holds.
inline COMPtr<IUnknown> MakeItem(int value, char const* name = nullptr)
{
    return COMPtr<IUnknown>(static_cast<ITestItem*>(new TestItem(value, name)));
}

inline COMPtr<IUnknown> MakePersistItem(int value, char const* name = nullptr)
{
    return COMPtr<IUnknown>(static_cast<ITestItem*>(new PersistItem(value, name)));
}

// The number of an item, -1 for a null item or one that is not a test item.
inline int ValueOf(IUnknown* item)
{
    COMQPtr<ITestItem> typed(item);
    return typed.IsValid() ? typed->Value() : -1;
}

class ValueCompare final : public ks::test::HeapObject<IIndexItemCompare> {
public:
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        return CAF::AnswerQuery(static_cast<IIndexItemCompare*>(this), iid, out, {&IID_IIndexItemCompare});
    }
    HRESULT Compare(IUnknown* a, IUnknown* b, long* result) override
    {
        // Compared, not subtracted: the difference of two ints can overflow.
        const int left = ValueOf(a);
        const int right = ValueOf(b);
        *result = left < right ? -1 : (left > right ? 1 : 0);
        return S_OK;
    }
};

} // namespace containertest
