#pragma once

// ContainerImpl puts an object store and one of its indexes behind the
// container interfaces: it turns the index's notifications into calls on its
// index and array observers, finds items, reads and writes them as one record
// of a binary stream, and makes undoable actions that edit it. The class that
// owns store and index (the master container, or a sorted view) builds it.
//
// Items are kept by identity (their IUnknown). A container never holds itself,
// directly or through containers it holds.

#include "CAF/CAFCore/CafCoreContainerObservers.h"
#include "CAF/CAFCore/CafCoreIndex.h"
#include "CAF/CAFCore/CafCoreOrderedIndex.h"
#include "CAF/CAFCore/Stream/IPersistObject.h"
#include "CAF/Client/Index/CAFArrayObservers.h"
#include "MacWin/atl/CComObjectRootEx.h"

#include <unordered_set>

namespace CAFCore {

class ContainerImpl : public IContainer,
                      public IPersistObject,
                      public IndexObserver,
                      public ATL::CComObjectRootEx<ATL::CComSingleThreadModel> {
public:
    // The deepest nesting of containers that is read or written.
    static constexpr unsigned int kMaxNesting = 32;

    ContainerImpl(ObjectStore& store, Index& index);
    ContainerImpl(const ContainerImpl&) = delete;
    ContainerImpl& operator=(const ContainerImpl&) = delete;

    // ---- IUnknown
    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    // ---- IArray
    HRESULT AddItem(IUnknown* item) override;
    HRESULT AttachObserver(IArrayObserver* observer) override;
    HRESULT DetachObserver(IArrayObserver* observer) override;
    HRESULT EnableNotifications(short enable) override;
    HRESULT GetCount(unsigned int* count) override;
    HRESULT GetItem(unsigned int pos, IUnknown** out) override;
    HRESULT GetItemAndQuery(unsigned int pos, _GUID const& iid, IUnknown** out) override;
    HRESULT GetEnum(IEnumUnknown** out) override;
    HRESULT DetachItemAt(unsigned int pos, IUnknown** out) override;
    HRESULT DetachItem(IUnknown* item) override;
    HRESULT DeleteItem(unsigned int pos) override;
    HRESULT DeleteItems(unsigned int count, unsigned int* positions) override;
    HRESULT Flush() override;

    // ---- IIndex
    HRESULT AttachIndexObserver(IIndexObserver* observer) override;
    HRESULT DetachIndexObserver(IIndexObserver* observer) override;
    HRESULT NotifyItemInvalid(unsigned int pos, unsigned int code) override;
    HRESULT NotifyInvalid() override;
    HRESULT FindItem(IUnknown* item, long* pos) override;
    HRESULT Find(IContainerTest* test, unsigned int* pos, IUnknown** out) override;
    HRESULT FindAndQuery(IContainerTest* test, _GUID const& iid, unsigned int* pos, IUnknown** out) override;
    HRESULT FindNamedItem(ICAFString* name, IUnknown** out) override;
    HRESULT Cleanup() override;
    HRESULT CreateSortedIndex(IIndex** out) override;
    HRESULT SetOrder(IIndexItemCompare* compare) override;

    // ---- IOrderedIndex
    HRESULT SetItem(unsigned int pos, IUnknown* item) override;
    HRESULT SetCount(unsigned int count) override;
    HRESULT Insert(unsigned int pos, IUnknown* item) override;
    HRESULT SwapItems(unsigned int first, unsigned int second) override;

    // ---- IContainer
    IAction* CreateInsertAction(ICAFString* description, int pos, IUnknown* item) override;
    IAction* CreateReplaceAction(ICAFString* description, int pos, IUnknown* item) override;
    IAction* CreateRemoveAction(ICAFString* description, int pos) override;
    IAction* Organize(ICAFString* description, unsigned int count, IUnknown** items) override;
    HRESULT FillWithClassObjects(_GUID const* category) override;

    // ---- IPersistObject (CafCoreContainerStream.cpp)
    HRESULT Read(IBinInStream* stream) override;
    HRESULT Write(IBinOutStream* stream) const override;
    HRESULT GetObjId(unsigned int* classId) const override;

    // ---- from the index
    void OnBeginRevert() override;
    void OnEndRevert() override;
    void OnBeginInsertItem(unsigned int pos, ObjectHandle handle, IUnknown* item) override;
    void OnEndInsertItem(unsigned int pos, ObjectHandle handle, IUnknown* item) override;
    void OnBeginDelItem(unsigned int pos, ObjectHandle handle, IUnknown* item) override;
    void OnEndDelItem(unsigned int pos, ObjectHandle handle, IUnknown* item) override;
    void OnItemInvalid(unsigned int pos, ObjectHandle handle, IUnknown* item, unsigned int code) override;
    void OnReplaceItem(unsigned int pos, ObjectHandle oldHandle, IUnknown* oldItem, ObjectHandle newHandle,
                       IUnknown* newItem) override;

    // The index for positional edits; only a master container has one.
    virtual OrderedIndex& GetOrderedIndex();
    virtual OrderedIndex const& GetOrderedIndex() const;

    // No validator or initializer is ever installed: both answer E_FAIL.
    HRESULT SetInitializer(IContainerItemInitializer* initializer);
    HRESULT AddValidator(IContainerValidator* validator);

    // The container's identity, as items are kept; the count is not touched,
    // so a container not yet referenced can ask for it.
    virtual IUnknown* Identity() { return static_cast<IContainer*>(this); }
    // The container behind an item, when the item is one of ours.
    static ContainerImpl* FromItem(IUnknown* item);
    // Whether this container can be reached from item, through the containers
    // it holds and the masters of sorted views. Containers in seen are not
    // walked again: a caller checking many items passes one set for all.
    bool IsReachableFrom(IUnknown* item, std::unordered_set<ContainerImpl*>& seen);
    bool IsReachableFrom(IUnknown* item);

    // Reached through Release only.
    virtual ~ContainerImpl();

protected:
    // The object that owns the store; sorted views keep it alive.
    virtual IUnknown* StoreOwner();

    // E_FAIL for an item that would make this container hold itself.
    HRESULT CheckNewItem(IUnknown* identity);
    bool IsPosition(unsigned int pos) const { return pos < mIndex.GetCount(); }

    ObjectStore& mStore;
    Index& mIndex;
    ContainerObservers mIndexObservers;
    CAF::ArrayObservers mArrayObservers;

private:
    HRESULT ReadItems(IBinInStream* stream);
    HRESULT CheckWritable() const;
    IIndex* AsIndex() { return this; }
    IArray* AsArray() { return this; }
};

// The identity of an item (null stays null), with one reference.
COMPtr<IUnknown> ItemIdentity(IUnknown* item);

} // namespace CAFCore
