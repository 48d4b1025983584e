#pragma once

// The bottom layer of a container: ObjectStore owns the items, one per
// numbered slot, and the slot number is the item's handle. Indexes over the
// store (CafCoreIndex.h) list handles in their own orders; the store tells
// them of every change through ObjectStoreObserver. Free slots hold a shared
// placeholder object.

#include "CAF/Client/CAFObjectDiags.h"
#include "MacWin/atl/CComObjectRootEx.h"
#include "util/COMArray.h"
#include "util/IndirectArray.h"

#include <cstdint>
#include <queue>
#include <vector>

namespace CAFCore {

class ObjectHandle {
public:
    static constexpr std::uint32_t InvalidHandle = 0xFFFFFFFFu;

    constexpr ObjectHandle(std::uint32_t slot = InvalidHandle) : mSlot(slot) {}
    constexpr operator std::uint32_t() const { return mSlot; }
    constexpr bool IsValid() const { return mSlot != InvalidHandle; }

private:
    std::uint32_t mSlot;
};

// What fills a free slot. It answers IID_IUnknown only.
class DummyObject : public CAFObjectDiags, public ATL::CComObjectRootEx<ATL::CComSingleThreadModel> {
public:
    DummyObject();

    HRESULT QueryInterface(const _GUID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
};

class ObjectStoreObserver {
public:
    virtual ~ObjectStoreObserver() = default;
    virtual void OnOSNewItem(ObjectHandle handle, IUnknown* item) = 0;
    virtual void OnOSDelItem(ObjectHandle handle, IUnknown* item) = 0;
    // Everything may have changed: read the store again.
    virtual void OnOSRevert() = 0;
    virtual void OnOSItemInvalid(ObjectHandle handle, IUnknown* item, unsigned int code) = 0;
};

class ObjectStore {
public:
    using HandleList = std::vector<ObjectHandle>;
    using ObjectList = std::vector<IUnknown*>;

    ObjectStore();
    ObjectStore(const ObjectStore&) = delete;
    ObjectStore& operator=(const ObjectStore&) = delete;
    ~ObjectStore();

    // Takes a reference on a non-null item; a free slot is reused, the highest first.
    ObjectHandle AddObject(IUnknown* item);
    // *out receives the item with the slot's reference; the slot becomes free.
    void DetachObject(ObjectHandle handle, IUnknown** out);
    // Releases every item and forgets every slot.
    void Flush();

    // The item without a reference (null for a null item).
    IUnknown* GetObject(ObjectHandle handle) const;
    // The first slot holding exactly this pointer; the item must be in the store.
    ObjectHandle GetObjectHandle(IUnknown* item) const;
    // Live handles and items in the order they were added.
    HandleList const& GetObjectHandles() const { return mHandles; }
    ObjectList const& GetObjects() const { return mObjects; }
    unsigned int GetSlotCount() const { return mSlots.Count(); }
    // The slot exists and holds an item (null included), not the placeholder.
    bool IsLive(ObjectHandle handle) const;

    void InvalidateItem(ObjectHandle handle, unsigned int code);

    void NotifyNewObject(ObjectHandle handle, IUnknown* item);
    void NotifyDetachObject(ObjectHandle handle, IUnknown* item);
    void NotifyItemInvalid(ObjectHandle handle, IUnknown* item, unsigned int code);
    void NotifyRevert();

    // Suspension nests; the last Resume sends one revert. A Resume without a
    // Suspend changes nothing and returns false.
    void Suspend() { ++mSuspendCount; }
    bool Resume();
    bool IsSuspended() const { return mSuspendCount != 0; }

    // Indexes attach themselves when built and detach when destroyed.
    void AttachObserver(ObjectStoreObserver* observer);
    void DetachObserver(ObjectStoreObserver* observer);

private:
    void SetSlot(ObjectHandle handle, IUnknown* item);
    template <class Call>
    void ForEachObserver(Call call);

    utl::IndirectArray<ObjectStoreObserver, utl::OwnsLifetimeManager<ObjectStoreObserver>> mObservers;
    utl::InterfaceArray<IUnknown> mSlots;
    HandleList mHandles;
    ObjectList mObjects;
    std::uint32_t mSuspendCount = 0;
    DummyObject* mPlaceholder;
    // Free slots, highest on top, so adding never scans the slots.
    std::priority_queue<std::uint32_t> mFreeSlots;
};

} // namespace CAFCore
