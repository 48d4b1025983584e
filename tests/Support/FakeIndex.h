/*
 * Items enter through Add and leave through RemoveAt; each changes the list first and then calls
 * every attached IIndexObserver with the item's position, so a client under test sees its events
 * in that order. Revert and Invalidate only send notifications and leave the list as it is.
 * GetCount and GetItem are what a client reads, and ObserverCount and RefCount let a test check
 * what a client attached and what references remain.
 */
#pragma once

// A small index of the document framework for tests: a list of items that
// tells its attached observers of each change, and nameable items to fill it.
// Both live on the heap and go with their last reference.

#include "CAF/Client/Index/CAFArray.h"
#include "CAF/Client/QueryAnswer.h"
#include "CAF/String/CAFString.h"
#include "Support/FrameworkTestObjects.h"
#include "util/COMArray.h"

namespace ks::test {

// Answers GetName from a string it owns; the pointer handed out carries no added reference, so a
// caller may use it only while the item lives.
class NamedItem : public HeapObject<INameableObject> {
public:
    explicit NamedItem(const char16_t* name) : mName(name) {}

    // Answers through CAF::AnswerQuery, with INameableObject as the one interface listed.
    HRESULT QueryInterface(const IID& iid, void** out) override
    {
        return CAF::AnswerQuery(static_cast<INameableObject*>(this), iid, out, {&IID_INameableObject});
    }
    ICAFString* GetName() override { return mName.GetADIStringINoAddRef(); }

private:
    CAF::String mName;
};

class FakeIndex : public HeapObject<IIndex> {
public:
    HRESULT GetCount(unsigned int* count) override
    {
        *count = mItems.Count();
        return S_OK;
    }
    // An out-of-range position gives a null item and E_FAIL; a found item is handed out with a
    // reference added for the caller, who must release it.
    HRESULT GetItem(unsigned int position, IUnknown** out) override
    {
        *out = position < mItems.Count() ? static_cast<IUnknown*>(mItems[position]) : nullptr;
        if (*out == nullptr)
            return E_FAIL;
        (*out)->AddRef();
        return S_OK;
    }
    HRESULT AttachIndexObserver(IIndexObserver* observer) override
    {
        mObservers.Add(observer);
        return S_OK;
    }
    HRESULT DetachIndexObserver(IIndexObserver* observer) override
    {
        // E_FAIL when Detach finds nothing to remove, as for an observer never attached or already
        // detached.
        return mObservers.Detach(observer) ? S_OK : E_FAIL;
    }

    // The rest of the index is not used by index clients.
    HRESULT AddItem(IUnknown*) override { return E_NOTIMPL; }
    HRESULT AttachObserver(IArrayObserver*) override { return E_NOTIMPL; }
    HRESULT DetachObserver(IArrayObserver*) override { return E_NOTIMPL; }
    HRESULT EnableNotifications(short) override { return E_NOTIMPL; }
    HRESULT GetItemAndQuery(unsigned int, _GUID const&, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetEnum(IEnumUnknown**) override { return E_NOTIMPL; }
    HRESULT DetachItemAt(unsigned int, IUnknown**) override { return E_NOTIMPL; }
    HRESULT DetachItem(IUnknown*) override { return E_NOTIMPL; }
    HRESULT DeleteItem(unsigned int) override { return E_NOTIMPL; }
    HRESULT DeleteItems(unsigned int, unsigned int*) override { return E_NOTIMPL; }
    HRESULT Flush() override { return E_NOTIMPL; }
    HRESULT NotifyItemInvalid(unsigned int, unsigned int) override { return E_NOTIMPL; }
    HRESULT NotifyInvalid() override { return E_NOTIMPL; }
    HRESULT FindItem(IUnknown*, long*) override { return E_NOTIMPL; }
    HRESULT Find(IContainerTest*, unsigned int*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT FindAndQuery(IContainerTest*, _GUID const&, unsigned int*, IUnknown**) override
    {
        return E_NOTIMPL;
    }
    HRESULT FindNamedItem(ICAFString*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT Cleanup() override { return E_NOTIMPL; }
    HRESULT CreateSortedIndex(IIndex**) override { return E_NOTIMPL; }
    HRESULT SetOrder(IIndexItemCompare*) override { return E_NOTIMPL; }

    // Takes a reference on the item.
    void Add(IUnknown* item)
    {
        // The reference is taken before the item is stored and before any observer hears of it,
        // and observers get the last position: with two items already held, the new one is
        // reported at 2.
        item->AddRef();
        mItems.VoidPtrArray::Add(static_cast<void*>(item));
        for (IIndexObserver* observer : mObservers)
            observer->OnAddItem(this, mItems.Count() - 1, item);
    }
    void RemoveAt(unsigned int position)
    {
        // A reference of its own keeps the item alive through the detach and every OnDelItem call,
        // whatever the array does with its own reference; it is dropped only after all observers
        // have seen the item.
        IUnknown* item = static_cast<IUnknown*>(mItems[position]);
        item->AddRef();
        mItems.Detach(position);
        for (IIndexObserver* observer : mObservers)
            observer->OnDelItem(this, position, item);
        item->Release();
    }
    // Changes no item; it only tells each observer to start over.
    void Revert()
    {
        for (IIndexObserver* observer : mObservers)
            observer->OnRevert(this);
    }
    // Passes position and hint to each observer unchanged; the list itself is not touched.
    void Invalidate(unsigned int position, unsigned int hint)
    {
        for (IIndexObserver* observer : mObservers)
            observer->OnItemInvalid(this, position, hint);
    }

    unsigned int ObserverCount() const { return mObservers.Count(); }
    // Only while a reference is held.
    ULONG RefCount()
    {
        // Release returns the count left after it, which equals the count before the AddRef: with
        // one reference held, AddRef makes 2 and Release returns 1.
        AddRef();
        return Release();
    }

private:
    utl::IUnknownArray mItems{8};
    utl::InterfaceArray<IIndexObserver> mObservers{8};
};

} // namespace ks::test
