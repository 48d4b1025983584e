#pragma once

// A counting fake COM object for the container tests: it counts AddRef and
// Release calls and never deletes itself, so the tests read the counts after
// the containers are gone. Each fake carries a 32-bit key for sorted arrays.

#include "Base/ComBase.h"

#include <cstdint>
#include <vector>

namespace utl_test {

inline constexpr _GUID IID_IFake = {0x1A2B3C4D, 0x0001, 0x0002, {1, 2, 3, 4, 5, 6, 7, 8}};
inline constexpr _GUID IID_IOther = {0x1A2B3C4D, 0x0001, 0x0003, {1, 2, 3, 4, 5, 6, 7, 8}};

struct IFake : IUnknown {
    static const IID& GetIID() { return IID_IFake; }
    virtual std::uint32_t GetKey() = 0;
};

class FakeUnknown : public IFake {
public:
    explicit FakeUnknown(std::uint32_t key = 0, std::vector<const FakeUnknown*>* releaseLog = nullptr)
        : mKey(key), mReleaseLog(releaseLog)
    {
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IFake) {
            *out = static_cast<IFake*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override
    {
        ++mAddRefs;
        return static_cast<ULONG>(++mRefs);
    }
    ULONG Release() override
    {
        ++mReleases;
        if (mReleaseLog != nullptr)
            mReleaseLog->push_back(this);
        return static_cast<ULONG>(--mRefs);
    }
    std::uint32_t GetKey() override { return mKey; }

    int Refs() const { return mRefs; }
    int AddRefs() const { return mAddRefs; }
    int Releases() const { return mReleases; }

private:
    std::uint32_t mKey;
    std::vector<const FakeUnknown*>* mReleaseLog;
    int mRefs = 0;
    int mAddRefs = 0;
    int mReleases = 0;
};

struct KeyOf {
    static std::uint32_t GetKey(IFake* p) { return p->GetKey(); }
};

// Small integers as pointer values for the untyped arrays.
inline void* P(std::uintptr_t n)
{
    return reinterpret_cast<void*>(n);
}

} // namespace utl_test
