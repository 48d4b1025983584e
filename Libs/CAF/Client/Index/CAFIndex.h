#pragma once

// CAF::IndexBase: the observer face of a client of an index. It holds one
// reference on the index and is attached to it for its whole life; the index's
// notifications go to optional callbacks. Its IUnknown operations count nothing
// (E_NOTIMPL), so the index's references on it never keep its owner alive: the
// owner answers for it. CAF::Index<T> is the client view over items of type T.

#include "CAF/Client/Index/CAFArray.h"
#include "util/COMPtr.h"

#include <functional>

namespace CAF {

class IndexBase : public IIndexObserver {
public:
    using ItemCallback = std::function<void(unsigned int position, IUnknown* item)>;
    using RevertCallback = std::function<void()>;
    using InvalidCallback = std::function<void(unsigned int position, unsigned int hint)>;

    // A null index is allowed and attaches to nothing.
    explicit IndexBase(IIndex* index);
    IndexBase(const IndexBase&) = delete;
    IndexBase& operator=(const IndexBase&) = delete;
    virtual ~IndexBase();

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT OnAddItem(IIndex* index, unsigned int position, IUnknown* item) override;
    HRESULT OnDelItem(IIndex* index, unsigned int position, IUnknown* item) override;
    HRESULT OnRevert(IIndex* index) override;
    HRESULT OnItemInvalid(IIndex* index, unsigned int position, unsigned int hint) override;

    void SetOnAddItem(ItemCallback callback) { mOnAddItem = std::move(callback); }
    void SetOnDelItem(ItemCallback callback) { mOnDelItem = std::move(callback); }
    void SetOnRevert(RevertCallback callback) { mOnRevert = std::move(callback); }
    void SetOnItemInvalid(InvalidCallback callback) { mOnItemInvalid = std::move(callback); }

    IIndex* GetIndex() const { return mIndex.Get(); }
    // 0 without an index.
    unsigned int GetCount() const;

protected:
    COMPtr<IUnknown> GetItemUnknown(unsigned int position) const;

private:
    COMPtr<IIndex> mIndex;
    ItemCallback mOnAddItem;
    ItemCallback mOnDelItem;
    RevertCallback mOnRevert;
    InvalidCallback mOnItemInvalid;
};

template <class T>
class Index : public IndexBase {
public:
    using IndexBase::IndexBase;

    // The item at the position as T, with one reference; null when it is not a T.
    COMPtr<T> GetItem(unsigned int position) const
    {
        const COMPtr<IUnknown> item = GetItemUnknown(position);
        COMPtr<T> typed;
        if (item.IsValid())
            item->QueryInterface(InterfaceId<T>::Get(), typed.ReceiveVoid());
        return typed;
    }
};

template <>
inline COMPtr<IUnknown> Index<IUnknown>::GetItem(unsigned int position) const
{
    return GetItemUnknown(position);
}

} // namespace CAF
