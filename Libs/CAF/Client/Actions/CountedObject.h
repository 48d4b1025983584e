#pragma once

// CAF::CountedObject<I>: the IUnknown of a diagnosable framework object with one
// face I (an interface, or a class with one interface base): a plain count that
// starts at 0, the object deleted when it returns to 0, and QueryInterface
// answering IID_IUnknown and I's id with that face. Used by one thread at a time.

#include "CAF/Client/CAFObjectDiags.h"
#include "util/COMPtr.h"

#include <cstdint>

namespace CAF {

template <class I>
class CountedObject : public I, public CAFObjectDiags {
public:
    template <class... Args>
    explicit CountedObject(Args&&... args) : I(std::forward<Args>(args)...)
    {
        CAFObjectDiags::Init();
    }
    CountedObject(const CountedObject&) = delete;
    CountedObject& operator=(const CountedObject&) = delete;
    virtual ~CountedObject() = default;

    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        if (out == nullptr)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == InterfaceId<I>::Get()) {
            AddRef();
            *out = static_cast<I*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++mRefCount); }
    ULONG Release() override
    {
        const std::int32_t count = --mRefCount;
        if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

private:
    std::int32_t mRefCount = 0;
};

} // namespace CAF
