#pragma once

// Items for the container tests: reference-counted objects carrying a number,
// counted while alive so each test can show that nothing leaked, and a
// comparator that orders them by number.

#include "CAF/Client/Index/CAFArray.h"
#include "util/COMPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace containertest {

inline constexpr _GUID IID_ITestItem = {0x5D1E0A41, 0x7B52, 0x4C3E, {0x9A, 0x10, 0x2F, 0x6B, 0x8C, 0x31, 0xE4, 0x07}};

struct ITestItem : IUnknown {
    static const IID& GetIID() { return IID_ITestItem; }
    virtual int Value() const = 0;

protected:
    ~ITestItem() = default;
};

class TestItem : public ITestItem {
public:
    explicit TestItem(int value) : mValue(value) { ++Live(); }
    virtual ~TestItem() { --Live(); }

    // Objects of every test-item class alive right now.
    static int& Live()
    {
        static int live = 0;
        return live;
    }

    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_ITestItem))
            return E_NOINTERFACE;
        AddRef();
        *out = static_cast<ITestItem*>(this);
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
    ULONG RefCount() const { return mRefCount; }

private:
    int mValue;
    ULONG mRefCount = 0;
};

// A new item as its identity, with the one reference the pointer holds.
inline COMPtr<IUnknown> MakeItem(int value)
{
    return COMPtr<IUnknown>(static_cast<ITestItem*>(new TestItem(value)));
}

// The number of an item, -1 for a null item.
inline int ValueOf(IUnknown* item)
{
    COMQPtr<ITestItem> typed(item);
    return typed.IsValid() ? typed->Value() : -1;
}

class ValueCompare final : public IIndexItemCompare {
public:
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IIndexItemCompare))
            return E_NOINTERFACE;
        AddRef();
        *out = static_cast<IIndexItemCompare*>(this);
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
    HRESULT Compare(IUnknown* a, IUnknown* b, long* result) override
    {
        ++mCalls;
        *result = ValueOf(a) - ValueOf(b);
        return S_OK;
    }
    int Calls() const { return mCalls; }

private:
    ULONG mRefCount = 0;
    int mCalls = 0;
};

// Every test ends with no test item alive.
class NoLeakTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(TestItem::Live(), 0) << "test items leaked or freed twice"; }
};

} // namespace containertest
