/*
 * Implements both observer interfaces on one object whose AddRef and Release only count, so tests
 * can check how many references the container holds. Each callback formats its arguments into one
 * line of mLines and answers S_OK, and Take hands the lines over and clears them. Values and
 * NewContainer are the helpers the container tests build and read with.
 */
#pragma once

// Watches a container as both kinds of client observer and writes one line
// per call into a shared log, so traces show the order across the two kinds.
// It lives on the stack: its count only shows what the container holds.

#include "CAF/CAFCore/CafCoreContainer.h"
#include "TestItem.h"

#include <string>
#include <vector>

namespace containertest {

class ContainerTrace : public IArrayObserver, public IIndexObserver {
public:
    HRESULT QueryInterface(const _GUID& iid, void** out) override
    {
        *out = nullptr;
        // Only the two observer faces are answered; each success adds a reference, as a COM query
        // must.
        if (IsEqualGUID(iid, IID_IArrayObserver))
            *out = static_cast<IArrayObserver*>(this);
        else if (IsEqualGUID(iid, IID_IIndexObserver))
            *out = static_cast<IIndexObserver*>(this);
        else
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++mRefCount; }
    // Release never deletes: the object is on the stack, and tests check the count back to zero.
    ULONG Release() override { return --mRefCount; }
    ULONG RefCount() const { return mRefCount; }

    HRESULT OnBeginInsert(IArray*, unsigned int pos, unsigned int count) override
    {
        return Log("array begin-insert " + std::to_string(pos) + " " + std::to_string(count));
    }
    HRESULT OnEndInsert(IArray*) override { return Log("array end-insert"); }
    HRESULT OnBeginRemove(IArray*, unsigned int pos, unsigned int count) override
    {
        return Log("array begin-remove " + std::to_string(pos) + " " + std::to_string(count));
    }
    HRESULT OnEndRemove(IArray*) override { return Log("array end-remove"); }
    HRESULT OnBeginRevert(IArray*) override { return Log("array begin-revert"); }
    HRESULT OnEndRevert(IArray*) override { return Log("array end-revert"); }
    // Array-side notices log as "array invalid" and index-side ones as "index invalid", so a trace
    // shows which kind got the call.
    HRESULT OnItemInvalid(IArray*, unsigned int pos, unsigned int code) override
    {
        return Log("array invalid " + std::to_string(pos) + " " + std::to_string(code));
    }
    HRESULT OnAddItem(IIndex*, unsigned int pos, IUnknown* item) override
    {
        // Items are logged by their number, -1 for null.
        return Log("index add " + std::to_string(pos) + " item " + std::to_string(ValueOf(item)));
    }
    HRESULT OnDelItem(IIndex*, unsigned int pos, IUnknown* item) override
    {
        return Log("index del " + std::to_string(pos) + " item " + std::to_string(ValueOf(item)));
    }
    HRESULT OnRevert(IIndex*) override { return Log("index revert"); }
    HRESULT OnItemInvalid(IIndex*, unsigned int pos, unsigned int code) override
    {
        return Log("index invalid " + std::to_string(pos) + " " + std::to_string(code));
    }

    // Attaches as both kinds.
    void Watch(IContainer* container)
    {
        // Each attach adds one reference, so a watched trace counts two.
        container->AttachObserver(this);
        container->AttachIndexObserver(this);
    }
    void Unwatch(IContainer* container)
    {
        container->DetachObserver(this);
        container->DetachIndexObserver(this);
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        // Swapping leaves mLines empty, so each Take returns only the lines logged since the
        // previous one.
        lines.swap(mLines);
        return lines;
    }

private:
    HRESULT Log(std::string line)
    {
        mLines.push_back(std::move(line));
        return S_OK;
    }

    std::vector<std::string> mLines;
    ULONG mRefCount = 0;
};

// The numbers of a container's items in position order (-1 for null).
inline std::vector<int> Values(IContainer* container)
{
    unsigned int count = 0;
    container->GetCount(&count);
    std::vector<int> values;
    for (unsigned int pos = 0; pos < count; ++pos) {
        COMPtr<IUnknown> item;
        // Positions stay below the count just read, so each GetItem names an existing slot.
        container->GetItem(pos, item.Receive());
        values.push_back(ValueOf(item));
    }
    return values;
}

// A new master container with one reference.
inline COMPtr<IContainer> NewContainer()
{
    // CreateContainer hands out a container with no reference; the COMPtr takes the only one.
    return COMPtr<IContainer>(CAFCore::CreateContainer());
}

} // namespace containertest
