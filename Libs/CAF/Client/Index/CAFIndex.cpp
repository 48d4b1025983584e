/*
 * The constructor attaches this object as observer of the index and the destructor detaches it,
 * each only when the index pointer is valid. Each of the four notifications runs its callback if
 * one is set and always returns S_OK. The reads give empty results when there is no index.
 */
#include "CAF/Client/Index/CAFIndex.h"

namespace CAF {

IndexBase::IndexBase(IIndex* index) : mIndex(index)
{
    if (mIndex.IsValid())
        mIndex->AttachIndexObserver(this);
}

IndexBase::~IndexBase()
{
    if (mIndex.IsValid())
        mIndex->DetachIndexObserver(this);
}

HRESULT IndexBase::QueryInterface(const IID&, void** out)
{
    if (out != nullptr)
        *out = nullptr;
    return E_NOTIMPL;
}

ULONG IndexBase::AddRef()
{
    // No count is kept here: the value returned is the error code cast to ULONG, not a reference
    // count, and nothing is freed.
    return static_cast<ULONG>(E_NOTIMPL);
}

ULONG IndexBase::Release()
{
    return static_cast<ULONG>(E_NOTIMPL);
}

HRESULT IndexBase::OnAddItem(IIndex*, unsigned int position, IUnknown* item)
{
    if (mOnAddItem)
        mOnAddItem(position, item);
    return S_OK;
}

HRESULT IndexBase::OnDelItem(IIndex*, unsigned int position, IUnknown* item)
{
    if (mOnDelItem)
        mOnDelItem(position, item);
    return S_OK;
}

HRESULT IndexBase::OnRevert(IIndex*)
{
    if (mOnRevert)
        mOnRevert();
    return S_OK;
}

HRESULT IndexBase::OnItemInvalid(IIndex*, unsigned int position, unsigned int hint)
{
    if (mOnItemInvalid)
        mOnItemInvalid(position, hint);
    return S_OK;
}

unsigned int IndexBase::GetCount() const
{
    unsigned int count = 0;
    // The count stays 0 when there is no index or when GetCount leaves it unset.
    if (mIndex.IsValid())
        mIndex->GetCount(&count);
    return count;
}

COMPtr<IUnknown> IndexBase::GetItemUnknown(unsigned int position) const
{
    COMPtr<IUnknown> item;
    if (mIndex.IsValid())
        mIndex->GetItem(position, item.Receive());
    return item;
}

} // namespace CAF
