#pragma once

// A persistable test class for the binary stream: a node with a number, a
// name and shared children. Its record: u32 version 1, u32 number, the name,
// u32 child count, then each child through WriteSharedObject. A record of
// another version throws CAF::XCAF 0x8004820D, as the fixture model's records do.
// RegisterTestClasses registers node classes under several kinds of class id
// with the running framework.

#include "CAF/CAFCore/Persist/PersistClass.h"
#include "CAF/CAFCore/Stream/IBinInStream.h"
#include "CAF/CAFCore/Stream/IBinOutStream.h"
#include "CAF/CAFCore/Stream/IPersistObject.h"
#include "CAF/Client/CafIds.h"
#include "CAF/Client/Errors/CAFX.h"
#include "CAF/Client/ObjectFactoryAccess.h"
#include "CAF/Client/QueryAnswer.h"
#include "CAF/String/CAFString.h"
#include "util/COMPtr.h"

#include <typeinfo>
#include <vector>

namespace persisttest {

inline constexpr _GUID GUID_TestNodes = {
    0x2856836d, 0x8edb, 0x43f9, {0xb2, 0xc2, 0xe7, 0x4d, 0x1a, 0x16, 0x86, 0x5c}};
inline constexpr _GUID IID_ITestNode = {
    0x0d0cfd47, 0x99fa, 0x4e2a, {0xa2, 0x86, 0x83, 0xb4, 0xc1, 0x0b, 0x28, 0x83}};

inline constexpr unsigned int kNodeVersion = 1;
inline constexpr long kGeneralFileReadError = 0x8004820DL;

class TestNode : public IPersistObject2 {
public:
    static const IID& GetIID() { return IID_ITestNode; }

    TestNode(unsigned int classId, unsigned int number, CAF::String const& name)
        : mClassId(classId), mNumber(number), mName(name)
    {
    }
    TestNode(unsigned int classId, IBinInStream* stream) : mClassId(classId)
    {
        if (FAILED(Read(stream)))
            throw CAF::XCAF(kGeneralFileReadError);
    }
    virtual ~TestNode() = default;

    HRESULT QueryInterface(_GUID const& iid, void** out) override
    {
        return CAF::AnswerQuery<IPersistObject2>(
            this, iid, out, {&IID_ITestNode, &IID_IPersistObject, &IID_IPersistObject2});
    }
    ULONG AddRef() override { return ++mRefCount; }
    ULONG Release() override
    {
        const ULONG count = --mRefCount;
        if (count == 0)
            delete this;
        return count;
    }

    HRESULT Read(IBinInStream* stream) override
    {
        unsigned int version = 0;
        stream->ReadWord32(&version);
        if (version != kNodeVersion)
            return E_FAIL;
        stream->ReadWord32(&mNumber);
        ICAFString* name = nullptr;
        stream->ReadADIString(&name);
        mName = CAF::String(name);
        if (name)
            name->Release();
        unsigned int count = 0;
        stream->ReadWord32(&count);
        for (unsigned int i = 0; i < count && SUCCEEDED(stream->StreamState()); ++i) {
            COMPtr<TestNode> child;
            stream->ReadSharedObjectAndQuery(IID_ITestNode, child.ReceiveVoid());
            mChildren.push_back(child);
        }
        return S_OK;
    }
    HRESULT Write(IBinOutStream* stream) const override
    {
        if (mFailWrite)
            return E_FAIL;
        stream->WriteWord32(kNodeVersion);
        stream->WriteWord32(mNumber);
        stream->WriteADIString(mName.GetADIStringINoAddRef());
        stream->WriteWord32(static_cast<unsigned int>(mChildren.size()));
        for (COMPtr<TestNode> const& child : mChildren) {
            const HRESULT hr = stream->WriteSharedObject(child.Get());
            if (FAILED(hr))
                return hr;
        }
        return stream->StreamState();
    }
    HRESULT GetObjId(unsigned int* classId) const override
    {
        *classId = mClassId;
        return S_OK;
    }
    HRESULT GetPersistentId(unsigned int* id) const override
    {
        *id = mPersistentId;
        return S_OK;
    }

    unsigned int mClassId;
    unsigned int mNumber = 0;
    CAF::String mName;
    std::vector<COMPtr<TestNode>> mChildren;
    unsigned int mPersistentId = 0;
    // Write fails, as an object does that cannot write itself.
    bool mFailWrite = false;

private:
    ULONG mRefCount = 0;
};

// Class ids of the test classes: nodes under a dynamic id, a static id and a
// run-time id; nodes registered under the extension "Lamps"; and a class whose
// objects can be written but not recreated.
inline std::uint32_t DynamicNodeClass()
{
    return TypeIdClass<&GUID_TestNodes, 1>::GetId();
}
inline constexpr std::uint32_t kStaticNodeClass = 0x80000101u;
inline std::uint32_t& RunTimeNodeClassSlot()
{
    static std::uint32_t id = 0;
    return id;
}
inline std::uint32_t RunTimeNodeClass()
{
    return RunTimeNodeClassSlot();
}
inline constexpr std::uint32_t kLampNodeClass = 0x80000103u;
inline constexpr std::uint32_t kUnreadableClass = 0x80000102u;

template <std::uint32_t (*Id)()>
struct NodeTraits {
    using Class = TestNode;
    static std::uint32_t GetTypeId() { return Id(); }
    static CAF::String GetName() { return CAF::String(typeid(TestNode).name()); }
};

template <std::uint32_t Id>
std::uint32_t Fixed()
{
    return Id;
}

class UnreadableClass : public CAFClassObjectBase<IPersistClassObject> {
public:
    UnreadableClass() : CAFClassObjectBase(kUnreadableClass, CAF::String("Unreadable")) {}
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        return AnswerQuery(iid, out, {&IID_IGenericClassObject, &IID_IPersistClassObject});
    }
    HRESULT CreateObject(IUnknown*, const _GUID&, IUnknown** out) override
    {
        *out = nullptr;
        return E_FAIL;
    }
    HRESULT CreateStreamedObject(std::uint32_t, IBinInStream*, IUnknown** out) override
    {
        *out = nullptr;
        return E_FAIL;
    }
};

// With the framework running.
inline void RegisterTestClasses()
{
    IObjectFactory* factory = ObjectFactoryAccessor::Get();
    RunTimeNodeClassSlot() = CAFId::Allocate();
    factory->RegisterClassObject(new CAFPersistClassFromTRAITS<NodeTraits<&DynamicNodeClass>>());
    factory->RegisterClassObject(new CAFPersistClassFromTRAITS<NodeTraits<&Fixed<kStaticNodeClass>>>());
    factory->RegisterClassObject(new CAFPersistClassFromTRAITS<NodeTraits<&RunTimeNodeClass>>());
    factory->RegisterClassObject(new UnreadableClass());
    factory->BeginRegistration(CAF::String("Lamps").GetADIStringINoAddRef());
    factory->RegisterClassObject(new CAFPersistClassFromTRAITS<NodeTraits<&Fixed<kLampNodeClass>>>());
    factory->EndRegistration();
}

} // namespace persisttest
